// The quiz behind a gift box, opened from the board and answered by presses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ScreensFixture.h"
#include "engine/Node.h"
#include "engine/Ui.h"
#include "numbers/NodeExt.h"
#include "persistence/state/CommonDataCollection.h"
#include "quiz/QuizView.h"
#include "rules/AnimalDataManager.h"
#include "rules/PlayerDataManager.h"
#include "shell/windows/UIManager.h"
#include "tables/AutoCsvReaderManager.h"
#include "tables/CSVLoader.h"

namespace bz::test {
namespace {

// Adds the quiz window and a small balance to the base fixture. A typical test starts the game,
// calls OpenBox, answers through Answer(bool) and then leaves by claim, upgrade or close before it
// looks at the balance and the question counter.
class Quiz : public ScreensTest {
protected:
    // The base call comes first because it sets a million coins, which the last line replaces.
    // Against a million, a reward of 1000 could be lost in the shortened text that
    // EXPECT_SAME_COINS compares; against 500 it shows. Start calls this before launching, so the
    // quiz components are registered by the time windows are built.
    void PreparePlayer() override {
        ScreensTest::PreparePlayer();
        RegisterQuizComponents();
        CommonDataCollection::SetCoins(BigNumber("500"));
    }

    // Drops a box into the first free pit and taps it as the player would.
    void OpenBox(int32_t type, const char* coins = "0") {
        AnimalDataManager::Instance().DropBoxData(type, false, BigNumber(coins));
        Wait(0.4f);
        int pit = -1;
        const auto& pits = AnimalDataManager::Instance().PitData();
        // The pit is found by the type of its content, so the test does not depend on where the
        // box lands. If several pits held the same type, the last one would be tapped.
        for (size_t i = 0; i < pits.size(); ++i) {
            if (pits[i].dataType == type) {
                pit = static_cast<int>(i);
            }
        }
        // A fatal assertion ends only this helper, not the test that called it, and it needs a
        // function returning void. That is why the pit number is not returned.
        ASSERT_GE(pit, 0);
        Run("tap-node MergeView/_PitsTranform/" + std::to_string(pit));
        Wait(0.5f);
        ASSERT_TRUE(UIManager::Instance().IsWindowOpened("QuizView")) << Run("windows");
    }
    // Looks the window up anew on each call, so use it only while the quiz is open. A test that
    // needs the view after closing keeps the pointer beforehand.
    QuizView* View() {
        return UIManager::Instance().GetOpenedWindowComponent<QuizView>("QuizView");
    }
    // The right option of the current question, 0 or 1. The question counter is the key into the
    // quiz table and moves on when the window is left, so read this before the exit.
    int32_t Answer() {
        return AutoCsvReaderManager::Instance()
            .QuizCSVAutoModelDic()
            .at(CommonDataCollection::QuizCount())
            .answer;
    }
    // Presses the right or the wrong option and waits out the blinking.
    void Answer(bool right) {
        // Options are 0 and 1, so subtracting from 1 gives the other one: a right answer of 1
        // makes 0 the wrong one.
        const int32_t option = right ? Answer() : 1 - Answer();
        Run(option == 0 ? "press QuizView/_BtnOption1" : "press QuizView/_BtnOption2");
        // Three blinks of half a second take 1.5 seconds; 1.7 leaves a small margin.
        Wait(1.7f);
        ASSERT_TRUE(View()->_ClaimPanel->ActiveSelf());
    }
    std::string OptionText(int option) {
        Button* button = option == 0 ? View()->_BtnOption1 : View()->_BtnOption2;
        return button->GetNode().Child(0)->GetComponent<Text>()->text;
    }
    std::string SingleRewardText() {
        return View()->_SingleReward->Child(0)->GetComponent<Text>()->text;
    }
};

// One way through a coin box worth 1000: how it is answered, whether the video is watched, and the
// coins that must be added to the starting 500.
struct CoinCase {
    bool right;
    bool upgrade;
    const char* paid;
};

class QuizCoins : public Quiz, public ::testing::WithParamInterface<CoinCase> {};

// Pressing twice (and claiming after the video) pays once.
TEST_P(QuizCoins, PaysOnceWhateverIsPressedAgain) {
    const CoinCase c = GetParam();
    Start();
    OpenBox(BOX_COIN, "1000");
    EXPECT_EQ(View()->_RewardText->text, BigNumber("1000").ToString());
    Answer(c.right);
    // A right answer doubles the reward before any video; a wrong one still leaves the plain 1000.
    EXPECT_EQ(SingleRewardText(), BigNumber(c.right ? "2000" : "1000").ToString());
    // Kept because View() finds nothing once the window has closed, and the late press below goes
    // straight to the handler.
    QuizView* view = View();
    if (c.upgrade) {
        video.ready = true;
        Run("press QuizView/_BtnUpgrade");
        // Calls the handler directly while the first video is still unreported, so the second
        // request cannot be stopped by a disabled button alone. The count of shows proves that
        // only one video ran.
        view->OnBtnUpgradeClick();
        Wait(0.3f);
        EXPECT_EQ(video.shows, 1);
        EXPECT_EQ(video.places.at(0), "Video_QuizUpgrade");
    } else {
        Run("press QuizView/_BtnClaim");
    }
    EXPECT_FALSE(UIManager::Instance().IsWindowOpened("QuizView"));
    // A second press landing in the same frame as the one that closed the window.
    view->OnBtnClaimClick();
    Wait(0.5f);
    EXPECT_SAME_COINS(CommonDataCollection::Coins(), BigNumber("500") + BigNumber(c.paid));
    // The stored box reward must be gone too, so that nothing is left to be paid later.
    EXPECT_FALSE(PlayerDataManager::Instance().GetMergeBoxRewardData().has_value());
}

// A right answer and the video each double the box: 1000 x 2 x 2 gives 4000, and either one alone
// gives 2000.
INSTANTIATE_TEST_SUITE_P(Answers, QuizCoins,
                         ::testing::Values(CoinCase{false, false, "1000"},
                                           CoinCase{true, false, "2000"},
                                           CoinCase{false, true, "2000"},
                                           CoinCase{true, true, "4000"}));

TEST_F(Quiz, AnsweringMarksBothOptionsAndASecondAnswerIsIgnored) {
    Start();
    OpenBox(BOX_COIN, "1000");
    // The labels are read before answering, because the mark is appended to them.
    const std::string first = OptionText(0);
    const std::string second = OptionText(1);
    EXPECT_FALSE(View()->_ClaimPanel->ActiveSelf());
    // The test always presses the first option, which is right or wrong depending on the table.
    // The checks below follow this flag, so either kind of question will do.
    const bool firstRight = Answer() == 0;
    Run("press QuizView/_BtnOption1");
    EXPECT_FALSE(View()->_BtnOption2->interactable);
    View()->OnBtnOpt2Click();  // a press already on its way
    EXPECT_EQ(View()->isCorrect, firstRight);
    EXPECT_EQ(OptionText(0), first + (firstRight ? " (O)" : " (X)"));
    EXPECT_EQ(OptionText(1), second + (firstRight ? " (X)" : " (O)"));
    const Color right = NodeExt::ToColor(QuizView::COLOR_CORRECT);
    const Color wrong = NodeExt::ToColor(QuizView::COLOR_INCORRECT);
    EXPECT_EQ(View()->_BtnOption1->GetNode().GetComponent<Image>()->color,
              firstRight ? right : wrong);
    EXPECT_EQ(View()->_BtnOption2->GetNode().GetComponent<Image>()->color,
              firstRight ? wrong : right);
    // Three blinks of half a second before the panel.
    Wait(1.2f);
    // At 1.2 seconds the third blink is still running; at 1.7 all three are over.
    EXPECT_FALSE(View()->_ClaimPanel->ActiveSelf());
    Wait(0.5f);
    EXPECT_TRUE(View()->_ClaimPanel->ActiveSelf());
}

// At game level 3, four below would be -1, so the box starts at level 1. The right answer raises
// it to 2 and the video to 3, which is why the window offers animals 2 and 3 side by side and the
// board ends up with a level 3 animal.
TEST_F(Quiz, AnimalBoxStartsFourBelowTheGameLevelAtLeastOne) {
    Start();
    CommonDataCollection::SetGameLv(3);
    OpenBox(BOX_ANIMAL);
    EXPECT_EQ(View()->_RewardText->text, "X1");
    Answer(true);
    const auto& animals = AutoCsvReaderManager::Instance().AnimalCSVAutoModelDic();
    Node* pair = View()->_DoubleReward;
    ASSERT_TRUE(pair->ActiveSelf());
    EXPECT_FALSE(View()->_SingleReward->ActiveSelf());
    EXPECT_EQ(pair->Child(0)->Child(0)->GetComponent<Text>()->text, animals.at(2).name);
    // The second animal is taken as the last child, so whatever stands between the two does not
    // matter.
    EXPECT_EQ(pair->Child(pair->ChildCount() - 1)->Child(0)->GetComponent<Text>()->text,
              animals.at(3).name);
    EXPECT_EQ(View()->_BtnUpgrade->GetNode().Child(1)->GetComponent<Text>()->text, "UPGRADE");
    video.ready = true;
    Run("press QuizView/_BtnUpgrade");
    Wait(0.5f);
    int threes = 0;
    for (const MergePitData& pit : AnimalDataManager::Instance().PitData()) {
        // Type 0 marks a pit holding an animal; checking it keeps boxes out of the count.
        threes += pit.dataType == 0 && pit.level == 3 ? 1 : 0;
    }
    EXPECT_EQ(threes, 1) << "one animal of level 3 on the board";
    // Searched for anywhere in the list, since other progress events may be recorded around it.
    EXPECT_NE(
        std::find(analytics.progressions.begin(), analytics.progressions.end(), "Complete:Quiz:0"),
        analytics.progressions.end());
}

// Starts two questions before the end and leaves four times: with 10 rows the counter goes 8, 9,
// 0, 1, 2. Taking the row count from the table keeps the test valid when questions are added.
TEST_F(Quiz, EveryExitAdvancesTheQuestionAndTheLastWrapsToTheFirst) {
    Start();
    const auto rows =
        static_cast<int32_t>(AutoCsvReaderManager::Instance().QuizCSVAutoModelDic().size());
    CommonDataCollection::SetQuizCount(rows - 2);
    const BigNumber coins = CommonDataCollection::Coins();

    // Closed after answering: nothing paid, still the next question.
    OpenBox(BOX_COIN, "1000");
    Answer(true);
    Run("press QuizView/_BtnClose");
    Wait(0.5f);
    EXPECT_SAME_COINS(CommonDataCollection::Coins(), coins);
    EXPECT_EQ(CommonDataCollection::QuizCount(), rows - 1);

    OpenBox(BOX_COIN, "1000");
    Answer(false);
    Run("press QuizView/_BtnClaim");
    Wait(0.5f);
    EXPECT_EQ(CommonDataCollection::QuizCount(), 0);

    OpenBox(BOX_COIN, "1000");
    // Closed without an answer this time, which also counts as an exit and pays nothing.
    Run("press QuizView/_BtnClose");
    Wait(0.5f);
    EXPECT_EQ(CommonDataCollection::QuizCount(), 1);
    EXPECT_SAME_COINS(CommonDataCollection::Coins(), coins + BigNumber("1000"));

    // Every second claim brings the interstitial; closes do not count.
    EXPECT_TRUE(interstitial.shown.empty());
    OpenBox(BOX_COIN, "1000");
    Answer(true);
    Run("press QuizView/_BtnClaim");
    Wait(0.5f);
    // This is the second claim; the two closes in between did not bring the ad forward. The exact
    // comparison also proves that it was shown only once.
    EXPECT_EQ(interstitial.shown, std::vector<std::string>{"Inter_QuizUpgrade"});
    EXPECT_EQ(CommonDataCollection::QuizCount(), 2);
}

// The coin box labels its video button "GET X2", where the animal box says "UPGRADE". After the
// failed video the balance is still 500, and the plain claim then brings it to 1500, so the
// failure costs the player nothing.
TEST_F(Quiz, AFailedUpgradeVideoLeavesThePanelForThePlainClaim) {
    Start();
    OpenBox(BOX_COIN, "1000");
    Answer(false);
    EXPECT_EQ(View()->_BtnUpgrade->GetNode().Child(1)->GetComponent<Text>()->text, "GET X2");
    Run("press QuizView/_BtnUpgrade");
    Wait(6.0f);
    EXPECT_EQ(LastToast(), "No ads available now!");
    ASSERT_TRUE(UIManager::Instance().IsWindowOpened("QuizView"));
    EXPECT_TRUE(View()->_ClaimPanel->ActiveSelf());
    EXPECT_SAME_COINS(CommonDataCollection::Coins(), BigNumber("500"));
    Run("press QuizView/_BtnClaim");
    Wait(0.5f);
    EXPECT_SAME_COINS(CommonDataCollection::Coins(), BigNumber("500") + BigNumber("1000"));
}

// A quiz table the window cannot ask from is an error in the log, not a crash or a lost box:
// the plain reward is offered at once.
TEST_F(Quiz, ABrokenQuizTableStillPaysThePlainReward) {
    const std::filesystem::path root = dir / "assets";
    UseLinkedAssets(root, {"CSV"});
    // The entry is removed before a new file is written, so that nothing is written through a link
    // into the file it points to.
    std::filesystem::remove(root / "CSV" / "quiz.csv");
    {
        std::ofstream quiz(root / "CSV" / "quiz.csv", std::ios::trunc);
        // The only question has a single option, while the window needs two.
        quiz << "quiz_id,question,options,answer\n-\n0,Only one answer?,Yes,0\n";
    }
    // Drops tables that may already be loaded, so that Start reads the broken one. It has to come
    // before Start.
    AutoCsvReaderManager::DestroyInstance();
    Start();
    OpenBox(BOX_COIN, "1000");
    // The panel is there without an answer, and the option button is hidden, so the only way on is
    // to claim.
    EXPECT_TRUE(View()->_ClaimPanel->ActiveSelf());
    EXPECT_FALSE(View()->_BtnOption1->GetNode().ActiveSelf());
    Run("press QuizView/_BtnClaim");
    Wait(0.5f);
    EXPECT_SAME_COINS(CommonDataCollection::Coins(), BigNumber("500") + BigNumber("1000"));
    // With a single row the next question is row 0 again.
    EXPECT_EQ(CommonDataCollection::QuizCount(), 0);
}

}  // namespace
}  // namespace bz::test
