// Pictures of the island screens from the headless game: the island with walking residents,
// the building screen and the resident list. Each must show its window and not be blank; the
// pictures are written when BZ_ISLAND_SHOTS names a folder.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "IslandFixture.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/BuildingDataManager.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz::test {
namespace {

class IslandScreenshots : public IslandGameTest {
protected:
    // Draws the frame (it must not be blank) with `windowId` open; writes it when asked for.
    void Shot(const std::string& name, const char* windowId) {
        EXPECT_TRUE(IsOpen(windowId)) << name << ": " << Run("windows");
        const char* out = std::getenv("BZ_ISLAND_SHOTS");
        if (!out || !*out) {
            EXPECT_TRUE(Screenshot()) << name;
            return;
        }
        std::filesystem::create_directories(out);
        EXPECT_TRUE(Screenshot(std::string(out) + "/" + name + ".png")) << name;
    }
};

TEST_F(IslandScreenshots, IslandBuildingAndResidents) {
    Returning(9, {1, 2, 4, 6, 7, 8});
    CommonDataCollection::SetGems(300);
    for (int i = 0; i < 12; ++i) {
        BuildingDataManager::Instance().UpgradeBuilding(1);
    }
    Launch();
    Step(9.0f);
    Shot("main", WindowID::PlanetUIView);
    // The island on its own, as the scenery button shows it.
    UIManager& ui = UIManager::Instance();
    ui.CloseWindow(WindowID::MergeView);
    ui.CloseWindow(WindowID::MenuView);
    Step(0.5f);
    Shot("island", WindowID::PlanetUIView);
    Tap(700, 650);
    Tap(420, 760);
    Step(0.12f);
    Shot("island_taps", WindowID::PlanetUIView);
    UIManager::Instance().OpenWindow(WindowID::BuildingView, 3);
    Step(0.5f);
    Shot("building", WindowID::BuildingView);
    UIManager::Instance().OpenWindow(WindowID::AnimalSelectView, 4);
    Step(0.5f);
    Shot("residents", WindowID::AnimalSelectView);
    Run("drag 540 1500 540 700 0.5");
    Step(0.2f);
    Shot("residents_scrolled", WindowID::AnimalSelectView);
    UIManager::Instance().CloseWindow(WindowID::AnimalSelectView);
    UIManager::Instance().CloseWindow(WindowID::BuildingView);
    UIManager::Instance().OpenWindow(WindowID::MapView, 4);
    Step(0.5f);
    Shot("map", WindowID::MapView);
    UIManager::Instance().CloseWindow(WindowID::MapView);
    ui.CloseWindow(WindowID::MergeView);
    ui.CloseWindow(WindowID::MenuView);
    UIManager::Instance().OpenWindow(WindowID::SceneryView, 3);
    Step(0.3f);
    Run("drag 300 900 600 900 0.4");
    Step(0.3f);
    Shot("scenery", WindowID::SceneryView);
}

}  // namespace
}  // namespace bz::test
