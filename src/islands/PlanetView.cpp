/*
 * Drives one island in the scene: stored game data sets it up once, then two bus messages change
 * it. The first enable that finds an island sets its level and its animals. Both subscriptions run
 * from enable to disable, so the handlers work only in that span. The pointers bound in Load may
 * be null, and each is tested before use.
 */
#include "islands/PlanetView.h"

#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "islands/AnimalIsland.h"
#include "islands/IslandCameraRig.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/BuildingDataManager.h"
#include "rules/GameServices.h"
#include "rules/MessageBus.h"
#include "shell/sound/SoundManager.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz {

void PlanetView::OnEnable() {
    if (_CameraRig) {
        if (Camera* camera = UIManager::Instance().GetCamera(UILayer::CAMERA_MOTION)) {
            _CameraRig->Adopt(*camera);
        }
    }
    // The flag is set only when an island is present, so an enable without one leaves the setup to
    // a later enable. Once set, re-enabling does not reset the level that upgrades have reached.
    if (!initialised && _CenterIsland) {
        initialised = true;
        BuildingDataManager& buildings = BuildingDataManager::Instance();
        const int32_t buildingId = CommonDataCollection::BuildingId();
        // An unknown building id skips the level, but the animals are still set up below.
        if (buildings.FindBuilding(buildingId)) {
            _CenterIsland->InitAtLevel(buildings.GetBuildingData(buildingId).Stage);
        }
        _CenterIsland->InitAnimal();
    }
    MessageBus& bus = MessageBus::Instance();
    // Both lambdas hold a raw this, so the subscriptions must not outlive the component.
    residentSub = bus.Subscribe<Messages::PlanetResidentChange>(
        [this](const Messages::PlanetResidentChange& msg) { OnPlanetResidentChange(msg); });
    upgradeSub = bus.Subscribe<Messages::PlanetBuildingUpgrade>(
        [this](const Messages::PlanetBuildingUpgrade& msg) { OnBuildingUpgrade(msg); });
}

void PlanetView::OnDisable() {
    residentSub.Reset();
    upgradeSub.Reset();
}

void PlanetView::OnDestroy() {
    OnDisable();
}

void PlanetView::OnPlanetResidentChange(const Messages::PlanetResidentChange& msg) {
    if (msg.BuildingId != CENTER_BUILDING || !_CenterIsland) {
        return;
    }
    if (msg.IsActive) {
        _CenterIsland->PlaceAnimal(msg.AnimalId, AnimalIsland::NEW_RESIDENT_ANCHOR);
    } else {
        _CenterIsland->RecycleAnimal(msg.AnimalId);
    }
}

void PlanetView::OnBuildingUpgrade(const Messages::PlanetBuildingUpgrade& msg) {
    // Equal stages, such as 2 and 2, mean no visible change: no sound, switch or particles.
    if (msg.StageBefore == msg.StageAfter) {
        return;
    }
    SoundManager::Instance().PlayEffect(Effects::BUILDING_COMPLETE);
    if (_CenterIsland) {
        _CenterIsland->SwitchToLevel(msg.StageAfter);
    }
    if (_UpgradeParticle) {
        // The effect moves to the island before it restarts; without an island it plays where it
        // already stands.
        if (_CenterIsland) {
            _UpgradeParticle->GetNode().SetPosition(_CenterIsland->GetNode().Position());
        }
        _UpgradeParticle->Restart();
    }
}

void PlanetView::Load(TemplateReader& reader) {
    reader.Bind("_CenterIsland", _CenterIsland);
    reader.Bind("_UpgradeParticle", _UpgradeParticle);
    reader.Bind("_CameraRig", _CameraRig);
}

}  // namespace bz
