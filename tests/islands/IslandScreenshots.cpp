// Pictures of the island screens from the headless game, written when BZ_ISLAND_SHOTS names a
// folder (skipped otherwise): the island with walking residents, the building screen and the
// resident list.
#include <cstdlib>
#include <filesystem>

#include "IslandFixture.h"
#include "engine/World.h"
#include "engine/backend/headless/HeadlessRenderer.h"
#include "persistence/CommonDataCollection.h"
#include "rules/BuildingDataManager.h"
#include "shell/UIManager.h"
#include "shell/WindowID.h"

namespace bz::test {
namespace {

class IslandScreenshots : public IslandGameTest {};

TEST_F(IslandScreenshots, IslandBuildingAndResidents) {
    const char* out = std::getenv("BZ_ISLAND_SHOTS");
    if (!out || !*out) {
        GTEST_SKIP() << "set BZ_ISLAND_SHOTS to a folder to write the pictures";
    }
    std::filesystem::create_directories(out);
    const std::string folder(out);
    Returning(9, {1, 2, 4, 6, 7, 8});
    CommonDataCollection::SetGems(300);
    for (int i = 0; i < 12; ++i) {
        BuildingDataManager::Instance().UpgradeBuilding(1);
    }
    Launch();
    HeadlessRenderer renderer;
    ASSERT_TRUE(renderer.Ok());
    World& world = app->GetWorld();
    Step(9.0f);
    EXPECT_TRUE(renderer.Screenshot(world, folder + "/main.png"));
    // The island on its own, as the scenery button shows it.
    UIManager& ui = UIManager::Instance();
    ui.CloseWindow(WindowID::MergeView);
    ui.CloseWindow(WindowID::MenuView);
    Step(0.5f);
    EXPECT_TRUE(renderer.Screenshot(world, folder + "/island.png"));
    Tap(700, 650);
    Tap(420, 760);
    Step(0.12f);
    EXPECT_TRUE(renderer.Screenshot(world, folder + "/island_taps.png"));
    UIManager::Instance().OpenWindow(WindowID::BuildingView, 3);
    Step(0.5f);
    EXPECT_TRUE(renderer.Screenshot(world, folder + "/building.png"));
    UIManager::Instance().OpenWindow(WindowID::AnimalSelectView, 4);
    Step(0.5f);
    EXPECT_TRUE(renderer.Screenshot(world, folder + "/residents.png"));
    Run("drag 540 1500 540 700 0.5");
    Step(0.2f);
    EXPECT_TRUE(renderer.Screenshot(world, folder + "/residents_scrolled.png"));
    UIManager::Instance().CloseWindow(WindowID::AnimalSelectView);
    UIManager::Instance().CloseWindow(WindowID::BuildingView);
    UIManager::Instance().OpenWindow(WindowID::MapView, 4);
    Step(0.5f);
    EXPECT_TRUE(renderer.Screenshot(world, folder + "/map.png"));
    UIManager::Instance().CloseWindow(WindowID::MapView);
    ui.CloseWindow(WindowID::MergeView);
    ui.CloseWindow(WindowID::MenuView);
    UIManager::Instance().OpenWindow(WindowID::SceneryView, 3);
    Step(0.3f);
    Run("drag 300 900 600 900 0.4");
    Step(0.3f);
    EXPECT_TRUE(renderer.Screenshot(world, folder + "/scenery.png"));
}

}  // namespace
}  // namespace bz::test
