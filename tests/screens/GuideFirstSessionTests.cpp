// A new install played from its first frame the way a child would play it: following the hand
// through the first balloon level, the building, buying and merging, the second balloon level
// and the last tips, then merging on until player level 2. Only fingers: drags, taps, presses.
// With BZ_GUIDE_SHOTS=DIR it also writes a picture of every guide step.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <set>

#include "GuideFixture.h"
#include "balloon/CraftingView.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz::test {
namespace {

class FirstSession : public GuideTest {
protected:
    void SetUp() override {
        GuideTest::SetUp();
        EnsureFirstLevels();
        video.ready = true;
    }

    std::set<std::string> OpenIds() {
        std::set<std::string> ids;
        for (const auto& entry : UIManager::Instance().OpenedWindows()) {
            ids.insert(entry.id);
        }
        return ids;
    }
    void ExpectOpen(std::initializer_list<const char*> ids) {
        const std::set<std::string> open = OpenIds();
        for (const char* id : ids) {
            EXPECT_TRUE(open.contains(id)) << id << " is not open: " << Run("windows");
        }
    }
    // The guide shows `step`; after the half second a tap step needs, a picture.
    void AtStep(int step) {
        ASSERT_NE(Guide(), nullptr) << "step " << step << ": " << Run("windows");
        ASSERT_EQ(Guide()->ShownStep(), step) << Run("windows");
        EXPECT_EQ(StoredStep(), step);
        Wait(0.6f);
        Shot(fmt::format("guide_step{}", step));
    }
    // Follows the hand: from the balloon towards the marker it points at, then let go.
    void FollowTheHand() {
        const std::optional<Rect> anchor = GuideTargets::Find("BalloonAnchor");
        const std::optional<Rect> next = GuideTargets::Find("BalloonNext");
        ASSERT_TRUE(anchor && next);
        ASSERT_TRUE(Guide()->HoleRect()->Contains(next->Center()));
        const glm::vec2 a = anchor->Center();
        const glm::vec2 b = next->Center();
        const glm::vec2 from = TopLeftFromScreen(a + (b - a) * 0.25f, GetWorld().ScreenSize());
        const glm::vec2 to = TopLeftFromScreen(b, GetWorld().ScreenSize());
        Run(fmt::format("drag {} {} {} {} 0.4", from.x, from.y, to.x, to.y));
        Wait(0.2f);
    }
    // The new-animal pop-up: the player doubles the coins with a video.
    void TakeNewAnimalWithVideo() {
        Wait(1.0f);
        ASSERT_TRUE(IsOpen(WindowID::NewAnimalView)) << Run("windows");
        TapNode("NewAnimalView/_BtnVideo");
        Wait(2.5f);
        EXPECT_FALSE(IsOpen(WindowID::NewAnimalView));
    }
    // Two pits holding animals of the same level, or none.
    std::optional<std::pair<int, int>> MergeablePair() {
        const auto pits = AnimalDataManager::Instance().PitData();
        for (size_t i = 0; i < pits.size(); ++i) {
            for (size_t j = i + 1; j < pits.size(); ++j) {
                if (pits[i].dataType == ANIMAL && pits[i].level == 1 &&
                    pits[j].dataType == ANIMAL && pits[j].level == 1) {
                    return std::pair<int, int>(static_cast<int>(i), static_cast<int>(j));
                }
            }
        }
        return std::nullopt;
    }
};

TEST_F(FirstSession, NewInstallPlaysThroughTheTutorialAndOnToPlayerLevelTwo) {
    Boot();
    // Loading hands over to the first balloon level under the guide.
    ExpectOpen({WindowID::CraftingView, WindowID::GuideView});
    EXPECT_FALSE(IsOpen(WindowID::MergeView));
    EXPECT_EQ(CommonDataCollection::GameUnlockLv(), 0);

    for (int step = 0; step <= 5; ++step) {
        SCOPED_TRACE(step);
        AtStep(step);
        FollowTheHand();
    }
    EXPECT_EQ(StoredStep(), 7);
    EXPECT_FALSE(IsOpen(WindowID::GuideView));
    WaitForPass();
    ExpectOpen({WindowID::PlanetUIView, WindowID::MergeView, WindowID::MenuView,
                WindowID::NewAnimalView});
    EXPECT_FALSE(IsOpen(WindowID::CraftingView));
    EXPECT_EQ(CommonDataCollection::GameUnlockLv(), 1);
    TakeNewAnimalWithVideo();

    // The building lesson.
    AtStep(7);
    TapNode("MergeView/_BuildingBtn");
    ExpectOpen({WindowID::BuildingView});
    EXPECT_FALSE(IsOpen(WindowID::MergeView));
    AtStep(8);
    TapNode("BuildingView/_BtnSelect");
    ExpectOpen({WindowID::BuildingView, WindowID::AnimalSelectView});
    AtStep(9);
    TapNode("AnimalSelectView/_Container/0/_BtnAction");
    EXPECT_FALSE(IsOpen(WindowID::AnimalSelectView));
    AtStep(10);
    TapNode("BuildingView/_BtnClose");
    ExpectOpen({WindowID::MergeView, WindowID::PlanetUIView});
    EXPECT_FALSE(IsOpen(WindowID::BuildingView));

    // Buying and merging.
    AtStep(11);
    TapNode("MergeView/_CurrBtn");
    Wait(0.8f);
    AtStep(12);
    TapNode("MergeView/_CurrBtn");
    Wait(0.8f);
    AtStep(13);
    Run("drag-node MergeView/_PitsTranform/0 MergeView/_PitsTranform/1 0.4");
    EXPECT_EQ(StoredStep(), 14);
    EXPECT_FALSE(IsOpen(WindowID::GuideView));

    // The second balloon level, played without the guide.
    Wait(2.5f);
    ASSERT_NE(Crafting(), nullptr) << Run("windows");
    EXPECT_FALSE(IsOpen(WindowID::MergeView));
    const std::vector<int32_t> solution = Crafting()->groupData.Solution;
    for (size_t i = 1; i < solution.size(); ++i) {
        SnapTo(solution[i]);
    }
    WaitForPass();
    EXPECT_EQ(CommonDataCollection::GameUnlockLv(), 2);
    TakeNewAnimalWithVideo();
    // The merge that waited for the mouse is done, and the first tip shows.
    EXPECT_EQ(AnimalDataManager::Instance().PitData()[1].level, 2);
    AtStep(14);
    TapNode("MenuView/_BtnFreeCoins");
    EXPECT_EQ(StoredStep(), 15);
    EXPECT_FALSE(IsOpen(WindowID::GuideView));

    // Free play: buy and merge chicks until the player reaches level 2; the next animal
    // bought brings the last tip.
    for (int round = 0; round < 6 && CommonDataCollection::PlayerLv() < 2; ++round) {
        while (!MergeablePair()) {
            TapNode("MergeView/_CurrBtn");
            Wait(0.8f);
            ASSERT_FALSE(IsOpen(WindowID::GuideView)) << "the last tip came before level 2";
        }
        const auto [from, to] = *MergeablePair();
        Run(fmt::format("drag-node MergeView/_PitsTranform/{} MergeView/_PitsTranform/{} 0.4",
                        from, to));
        Wait(1.0f);
    }
    ASSERT_EQ(CommonDataCollection::PlayerLv(), 2);
    ExpectOpen({WindowID::PlayerLvUpView});
    Wait(0.6f);
    TapNode("PlayerLvUpView/_BtnClaim");
    Wait(2.0f);
    EXPECT_FALSE(IsOpen(WindowID::PlayerLvUpView));
    TapNode("MergeView/_CurrBtn");
    Wait(0.3f);
    AtStep(15);
    TapAt({540.0f, 1000.0f});
    EXPECT_FALSE(IsOpen(WindowID::GuideView));

    // What the save says at the end.
    const nlohmann::json state = nlohmann::json::parse(Run("state"));
    const nlohmann::json& common = state.at("common");
    EXPECT_EQ(common.at("GuideStep"), GuideView::DONE);
    EXPECT_EQ(common.at("GameUnlockLv"), 2);
    EXPECT_EQ(common.at("GameLv"), 2);
    EXPECT_EQ(common.at("PlayerLv"), 2);
    EXPECT_EQ(
        BuildingDataManager::Instance().GetBuildingData(CommonDataCollection::BuildingId()).Residents,
        std::set<int32_t>{1});
    // Every step was shown once and completed once, in order.
    std::vector<std::string> expected;
    for (int step : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15}) {
        expected.push_back(fmt::format("Start:Guide:{}", step));
        expected.push_back(fmt::format("Complete:Guide:{}", step));
    }
    EXPECT_EQ(TakeGuideEvents(), expected);
}

}  // namespace
}  // namespace bz::test
