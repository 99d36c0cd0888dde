/*
 * Makes the island's component classes known to the template system, so that a template can create
 * them by name. It has to run before such a template is instantiated.
 */
#include "islands/IslandComponents.h"

#include "engine/Template.h"
#include "islands/AnimalActor.h"
#include "islands/AnimalIsland.h"
#include "islands/AnimalSelectView.h"
#include "islands/BuildingView.h"
#include "islands/IslandCameraRig.h"
#include "islands/MapView.h"
#include "islands/NavAnchor.h"
#include "islands/PlanetUIView.h"
#include "islands/PlanetView.h"
#include "islands/SceneryView.h"
#include "shell/windows/WindowID.h"

namespace bz {

void RegisterIslandComponents() {
    RegisterComponent<PlanetUIView>(WindowID::PlanetUIView);
    RegisterComponent<PlanetView>(WindowID::PlanetView);
    RegisterComponent<BuildingView>(WindowID::BuildingView);
    RegisterComponent<AnimalSelectView>(WindowID::AnimalSelectView);
    RegisterComponent<SceneryView>(WindowID::SceneryView);
    RegisterComponent<MapView>(WindowID::MapView);
    // From here on no window name is passed. AnimalSelectView depends on this first entry: it
    // looks for an AnimalSelectItem on each row it instantiates and drops the row without one.
    RegisterComponent<AnimalSelectItem>();
    RegisterComponent<AnimalIsland>();
    RegisterComponent<AnimalActor>();
    RegisterComponent<NavAnchor>();
    RegisterComponent<IslandCameraRig>();
}

}  // namespace bz
