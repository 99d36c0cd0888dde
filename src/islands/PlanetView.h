// The island scene object: the centre island, its building's stage and its residents, kept in
// step with the building rules while it is shown.
#pragma once

#include "engine/Component.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"

namespace bz {

class AnimalIsland;
class IslandCameraRig;
class ParticleSystem;

class PlanetView final : public Component {
public:
    AnimalIsland* _CenterIsland = nullptr;
    ParticleSystem* _UpgradeParticle = nullptr;
    // The orbit pivot the island camera is hung on while the island is shown.
    IslandCameraRig* _CameraRig = nullptr;

    void OnPlanetResidentChange(const Messages::PlanetResidentChange& msg);
    void OnBuildingUpgrade(const Messages::PlanetBuildingUpgrade& msg);

    bool Initialised() const { return initialised; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Load(TemplateReader& reader) override;

private:
    BusSubscription residentSub;
    BusSubscription upgradeSub;
    // Only the centre island's building changes the scene.
    static constexpr int32_t CENTER_BUILDING = 1;

    bool initialised = false;
};

}  // namespace bz
