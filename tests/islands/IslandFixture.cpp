/*
 * Prepares a game whose adverts and analytics go to one recording fake, seeds the state of a
 * returning player, launches to the island and hands tests its coins and scene. A test that wants
 * the island to start with residents calls Returning first and Launch second.
 */
#include "IslandFixture.h"

#include "engine/Node.h"
#include "engine/render/MediaComponents.h"
#include "islands/AnimalIsland.h"
#include "islands/IslandComponents.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/BuildingDataManager.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz::test {

void IslandGameTest::SetUp() {
    GameHarness::SetUp();
    ads.videoSucceeds = false;
    ads.interstitialReady = true;
    SetAdsService(&ads);
    SetAnalyticsService(&ads);
}

void IslandGameTest::RegisterComponents() {
    RegisterRenderComponents();
    RegisterIslandComponents();
}

void IslandGameTest::Returning(int unlockLv, const std::vector<int>& residents) {
    CommonDataCollection::SetIsNewUser(false);
    CommonDataCollection::SetGameUnlockLv(unlockLv);
    // Residents go straight into the rules data under building 1, and their ids are the ones
    // Island().Actor looks up later.
    for (int id : residents) {
        BuildingDataManager::Instance().AddResident(1, id);
    }
}

void IslandGameTest::Launch() {
    LaunchTo(WindowID::PlanetUIView, 1.7f);
}

BigNumber IslandGameTest::Coins() const {
    return CommonDataCollection::Coins();
}

AnimalIsland& IslandGameTest::Island() const {
    Node* planet = UIManager::Instance().GetSceneObject(WindowID::PlanetView);
    EXPECT_NE(planet, nullptr);
    AnimalIsland* island = planet ? planet->GetComponentInChildren<AnimalIsland>(true) : nullptr;
    EXPECT_NE(island, nullptr);
    return *island;
}

}  // namespace bz::test
