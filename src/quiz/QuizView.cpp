/*
 * Asks one two-option question when a merge box is opened and then pays the box's reward, which is
 * either coins or an animal. InitView resets the state, picks the question from the saved count
 * and works out the base reward; CheckOption fixes the answer and blinks the texts, and the end of
 * the blink opens the claim panel. Claiming, or watching a video to upgrade, ends in Grant, which
 * pays, moves to the next question and closes the window. The flags answered, granted and
 * videoPending, with the opening counter, hold each opening to one answer and one payment.
 */
#include "quiz/QuizView.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "ads/AdsServices.h"
#include "ads/VideoLoadingManager.h"
#include "engine/Motion.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/fx/ParticleSystem.h"
#include "numbers/NodeExt.h"
#include "numbers/NumberText.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/store/PersistenceManager.h"
#include "rules/AnimalDataManager.h"
#include "rules/CurrencyDataManager.h"
#include "rules/GameServices.h"
#include "rules/PlayerDataManager.h"
#include "screens/ScreenUtils.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"
#include "tables/AutoCsvReaderManager.h"
#include "tables/CsvError.h"

namespace bz {
namespace {

using ScreenUtils::SetActive;
using ScreenUtils::SetText;

// Reward kinds, compared with the box reward's dataType. Everything that is not an animal takes
// the coin path, and a kind other than coins is worth zero there.
constexpr int32_t kBoxCoin = 1;
constexpr int32_t kBoxAnimal = 2;
constexpr float kBlinkHalf = 0.25f;
// Each cycle has two halves, so the claim panel follows the answer after 3 x 2 x 0.25 = 1.5 in
// all.
constexpr int kBlinkCycles = 3;

Color Hex(std::string_view hex) {
    return NodeExt::ToColor(hex);
}

// Tints the Image on the button's own node; a missing button or image is passed over, so a
// template may lack either.
void SetButtonColor(Button* button, std::string_view hex) {
    if (!button) {
        return;
    }
    if (Image* image = button->GetNode().GetComponent<Image>()) {
        image->color = Hex(hex);
    }
}

void SetInteractable(Button* button, bool on) {
    if (button) {
        button->interactable = on;
    }
}

// Returns a pointer into the shared table, or null when the level has no row. Use it at once
// instead of keeping it.
const AnimalCSVAutoModel* FindAnimalRow(int32_t level) {
    const auto& animals = AutoCsvReaderManager::Instance().AnimalCSVAutoModelDic();
    auto row = animals.find(level);
    return row == animals.end() ? nullptr : &row->second;
}

// The last animal level of the table: an upgraded reward never points past it.
int32_t TopAnimalLevel() {
    const auto& animals = AutoCsvReaderManager::Instance().AnimalCSVAutoModelDic();
    // Starting at 1 gives an empty table a valid lowest level, and taking the maximum avoids
    // relying on the order of the rows.
    int32_t top = 1;
    for (const auto& [level, row] : animals) {
        top = std::max(top, level);
    }
    return top;
}

// A picture with its text as first child, as the claim panel's rewards are laid out.
Text* FirstChildText(Node* node) {
    if (!node || node->ChildCount() == 0) {
        return nullptr;
    }
    return node->Child(0)->GetComponent<Text>();
}

// With an unknown level the picture keeps its previous sprite and name, and only a warning is
// logged.
void ShowAnimal(Node* picture, int32_t level) {
    if (!picture) {
        return;
    }
    const AnimalCSVAutoModel* row = FindAnimalRow(level);
    if (!row) {
        spdlog::warn("QuizView: no animal of level {}", level);
        return;
    }
    ScreenUtils::SetSprite(picture->GetComponent<Image>(), ScreenUtils::TableSprite(row->sprite));
    SetText(FirstChildText(picture), row->name);
}

void Play(ParticleSystem* effect) {
    if (effect) {
        // Hide leaves the effect inactive, so it has to be activated again before it is restarted.
        SetActive(effect, true);
        effect->Restart();
    }
}

void Hide(ParticleSystem* effect) {
    if (effect) {
        effect->Stop(true);
        SetActive(effect, false);
    }
}

}  // namespace

// The reward trails the game level by four but never drops below 1: level 10 gives 6, while levels
// 1 to 5 all give 1.
int32_t QuizView::BaseAnimalLevel(int32_t gameLv) {
    return std::max(gameLv - 4, 1);
}

// The strings are the names stored in the template, so renaming a member must leave its string
// alone. This has to run before Awake, which uses the bound buttons.
void QuizView::Load(TemplateReader& reader) {
    reader.Bind("_BtnClose", _BtnClose);
    reader.Bind("_BtnOption1", _BtnOption1);
    reader.Bind("_BtnOption2", _BtnOption2);
    reader.Bind("_Sprite", _Sprite);
    reader.Bind("_RewardIcon", _RewardIcon);
    reader.Bind("_RewardText", _RewardText);
    reader.Bind("_QuestionText", _QuestionText);
    reader.Bind("_ClaimPanel", _ClaimPanel);
    reader.Bind("_SingleReward", _SingleReward);
    reader.Bind("_DoubleReward", _DoubleReward);
    reader.Bind("_BtnUpgrade", _BtnUpgrade);
    reader.Bind("_BtnClaim", _BtnClaim);
    reader.Bind("_StarParticle", _StarParticle);
    reader.Bind("_BurstParticle", _BurstParticle);
}

// Handlers are bound here and not in OnWindowOpen, which runs for each opening and would bind them
// again.
void QuizView::Awake() {
    UIManager& ui = UIManager::Instance();
    ui.BindBtnEvent(_BtnClose, [this] { OnBtnCloseClick(); });
    ui.BindBtnEvent(_BtnOption1, [this] { OnBtnOpt1Click(); });
    ui.BindBtnEvent(_BtnOption2, [this] { OnBtnOpt2Click(); });
    ui.BindBtnEvent(_BtnUpgrade, [this] { OnBtnUpgradeClick(); });
    ui.BindBtnEvent(_BtnClaim, [this] { OnBtnClaimClick(); });
}

// A missing reward counts as not an animal, which sends the window down the coin path with zero
// coins.
bool QuizView::IsAnimalReward() const {
    const auto& reward = PlayerDataManager::Instance().GetMergeBoxRewardData();
    return reward && reward->dataType == kBoxAnimal;
}

Text* QuizView::OptionText(Button* option) const {
    return option ? FirstChildText(&option->GetNode()) : nullptr;
}

void QuizView::OnWindowOpen() {
    SetActive(_StarParticle, true);
    Play(_StarParticle);
    InitView();
}

void QuizView::InitView() {
    // A new number makes video callbacks from an earlier opening recognisable, so they cannot pay
    // out on this question.
    ++opening;
    answered = false;
    granted = false;
    videoPending = false;
    // A blink left from the last opening would end by showing the claim panel over the new
    // question.
    blink.Kill();
    quizId = CommonDataCollection::QuizCount();
    AnalyticsService().ProgressionEvent(ProgressionStatus::Start, "Quiz", std::to_string(quizId));

    const QuizCSVAutoModelDict* table = nullptr;
    try {
        table = &AutoCsvReaderManager::Instance().QuizCSVAutoModelDic();
    } catch (const CsvError& e) {
        // A broken table must not cost the player the box: no question, the plain reward.
        spdlog::error("QuizView: quiz table unreadable: {}", e.what());
    }
    // An empty table in place of a null pointer lets the code below treat an unreadable table and
    // one without rows alike. It is static so that the reference to it stays valid.
    static const QuizCSVAutoModelDict kNoQuestions;
    const QuizCSVAutoModelDict& quizzes = table ? *table : kNoQuestions;
    // Kept for AdvanceQuiz, which uses it to wrap the saved count.
    questionCount = static_cast<int32_t>(quizzes.size());
    auto row = quizzes.find(quizId);
    if (row == quizzes.end() && !quizzes.empty()) {
        // A count from an older, longer table: start again from the first question.
        spdlog::warn("QuizView: no question {}, asking the first", quizId);
        quizId = quizzes.begin()->first;
        row = quizzes.begin();
    }
    isCorrect = false;
    isUpgrade = false;
    if (row != quizzes.end()) {
        const QuizCSVAutoModel& quiz = row->second;
        answer = quiz.answer;
        SetText(_QuestionText, quiz.question);
        // A row with fewer than two options gives blank labels instead of reading past the end of
        // the list.
        SetText(OptionText(_BtnOption1), quiz.options.size() > 0 ? quiz.options[0] : "");
        SetText(OptionText(_BtnOption2), quiz.options.size() > 1 ? quiz.options[1] : "");
    }
    // Undoes the colours and the lock that CheckOption left on the buttons. The (O) and (X) marks
    // are already gone, since the labels were written afresh above.
    for (Button* option : {_BtnOption1, _BtnOption2}) {
        if (Text* text = OptionText(option)) {
            text->color = Hex(COLOR_TEXT_NORMAL);
        }
        SetInteractable(option, true);
        SetButtonColor(option, COLOR_NORMAL);
    }
    SetActive(_ClaimPanel, false);
    SoundService().PlayEffect(Effects::NEW_LEVEL);

    const auto& reward = PlayerDataManager::Instance().GetMergeBoxRewardData();
    if (IsAnimalReward()) {
        // Fixed once for the whole opening, so the level shown in the claim panel and the level
        // paid out start from the same number.
        baseLevel = BaseAnimalLevel(CommonDataCollection::GameLv());
        if (const AnimalCSVAutoModel* animal = FindAnimalRow(baseLevel)) {
            ScreenUtils::SetSprite(_Sprite, ScreenUtils::TableSprite(animal->sprite));
        }
        SetText(_RewardText, "X1");
        ScreenUtils::SetSprite(_RewardIcon,
                               ScreenUtils::AtlasSprite("CommonAtlas", "icon_animal_x1"));
    } else {
        // An absent reward or an unknown kind becomes zero, so the window can still be played
        // through and closed.
        coinsReward = reward && reward->dataType == kBoxCoin
                          ? BigNumber(reward->numDecimals, reward->numDigits)
                          : BigNumber::Zero();
        const SpriteRef coins = ScreenUtils::AtlasSprite("CommonAtlas", "icon_coin_x3");
        ScreenUtils::SetSprite(_Sprite, coins);
        SetText(_RewardText, NumberText::Coins(coinsReward));
        ScreenUtils::SetSprite(_RewardIcon,
                               ScreenUtils::AtlasSprite("CommonAtlas", "icon_coin_x1"));
        // The icon is set only here; the amount is written again by ShowClaimPanel once the answer
        // is known.
        if (_SingleReward) {
            ScreenUtils::SetSprite(_SingleReward->GetComponent<Image>(), coins);
            SetText(FirstChildText(_SingleReward), NumberText::Coins(coinsReward));
        }
    }
    // With nothing to ask, the window goes straight to the claim panel. Marking it answered shuts
    // out CheckOption, and isCorrect is still false, so the plain reward is paid. This must come
    // after the reward setup above, which the panel reads.
    if (quizzes.empty()) {
        answered = true;
        SetText(_QuestionText, "");
        SetActive(_BtnOption1, false);
        SetActive(_BtnOption2, false);
        ShowClaimPanel();
    } else {
        // An earlier opening without questions may have hidden the buttons.
        SetActive(_BtnOption1, true);
        SetActive(_BtnOption2, true);
    }
}

// Takes a zero-based option index. The answered flag lets only the first press count; a second
// would append the marks again and start another blink.
void QuizView::CheckOption(int option) {
    if (answered) {
        return;
    }
    answered = true;
    Hide(_StarParticle);
    isCorrect = option == answer;
    SetInteractable(_BtnOption1, false);
    SetInteractable(_BtnOption2, false);

    // Answer 0 makes the first button the right one and answer 1 the second. The colours show the
    // solution whichever button was pressed.
    Button* right = answer == 0 ? _BtnOption1 : _BtnOption2;
    Button* wrong = answer == 0 ? _BtnOption2 : _BtnOption1;
    SetButtonColor(right, COLOR_CORRECT);
    SetButtonColor(wrong, COLOR_INCORRECT);
    Text* rightText = OptionText(right);
    Text* wrongText = OptionText(wrong);
    if (rightText) {
        rightText->SetText(rightText->text + " (O)");
    }
    if (wrongText) {
        wrongText->SetText(wrongText->text + " (X)");
    }
    SoundService().PlayEffect(isCorrect ? Effects::RIGHT_ANSWER : Effects::WRONG_ANSWER);
    if (isCorrect) {
        Play(_BurstParticle);
    }

    // Both texts blink together: towards their colour, back to white, three times.
    blink = NewSequence(GetNode());
    for (int cycle = 0; cycle < kBlinkCycles; ++cycle) {
        // Append starts a new step and Join runs beside it. When the right text is missing, an
        // interval takes its place, so the wrong text still has a step to join and the total time
        // is unchanged.
        if (rightText) {
            blink.Append(DoColor(*rightText, Hex(COLOR_TEXT_CORRECT), kBlinkHalf));
        } else {
            blink.AppendInterval(kBlinkHalf);
        }
        if (wrongText) {
            blink.Join(DoColor(*wrongText, Hex(COLOR_TEXT_INCORRECT), kBlinkHalf));
        }
        if (rightText) {
            blink.Append(DoColor(*rightText, Hex(COLOR_TEXT_BASE), kBlinkHalf));
        } else {
            blink.AppendInterval(kBlinkHalf);
        }
        if (wrongText) {
            blink.Join(DoColor(*wrongText, Hex(COLOR_TEXT_BASE), kBlinkHalf));
        }
    }
    // After an answered question this callback is what opens the claim panel, so it must stay last
    // in the sequence.
    blink.AppendCallback([this] { ShowClaimPanel(); });
}

// Shows what the player gets, using the base reward from InitView and isCorrect from CheckOption,
// so both must be settled first. Coins are shown with the answer's doubling but without the
// upgrade: 100 coins and a right answer show 200.
void QuizView::ShowClaimPanel() {
    Text* upgradeLabel = nullptr;
    // The label is the button's second child, so a button with fewer than two children simply
    // keeps its text.
    if (_BtnUpgrade && _BtnUpgrade->GetNode().ChildCount() > 1) {
        upgradeLabel = _BtnUpgrade->GetNode().Child(1)->GetComponent<Text>();
    }
    if (IsAnimalReward()) {
        SetActive(_SingleReward, false);
        SetActive(_DoubleReward, true);
        // The first picture is the animal for claiming now and the last is the one after an
        // upgrade. With base level 6 and a right answer they are 7 and 8; if the table ends at 7,
        // both show 7.
        const int32_t first = baseLevel + (isCorrect ? 1 : 0);
        if (_DoubleReward && _DoubleReward->ChildCount() > 0) {
            // The two pictures are the first and the last child; anything between is decoration.
            ShowAnimal(_DoubleReward->Child(0), std::min(first, TopAnimalLevel()));
            ShowAnimal(_DoubleReward->Child(_DoubleReward->ChildCount() - 1),
                       std::min(first + 1, TopAnimalLevel()));
        }
        SetText(upgradeLabel, "UPGRADE");
    } else {
        SetActive(_SingleReward, true);
        SetActive(_DoubleReward, false);
        const BigNumber shown = isCorrect ? coinsReward * 2.0 : coinsReward;
        SetText(FirstChildText(_SingleReward), NumberText::Coins(shown));
        SetText(upgradeLabel, "GET X2");
    }
    SetActive(_ClaimPanel, true);
    // Players who asked for calm motion get the panel without the pop.
    if (_ClaimPanel && !Motion::Reduced()) {
        _ClaimPanel->SetLocalScale(glm::vec3(0.85f));
        DoScale(*_ClaimPanel, 1.0f, 0.3f).SetEase(Ease::OutBack);
    }
}

// The videoPending flag stops a second press from starting another video. Claiming stays possible
// meanwhile; it sets granted, and the video's later answer is then ignored.
void QuizView::OnBtnUpgradeClick() {
    if (granted || videoPending) {
        return;
    }
    ScreenUtils::DesignEvent("Quiz", "Upgrade");
    videoPending = true;
    // The callbacks may run after the window is destroyed, so they hold a checked reference
    // instead of a bare this.
    Ref<QuizView> self(this);
    // The window outlives its openings: a late answer must not reach the next question.
    const int asked = opening;
    VideoLoadingManager::PlayAds(
        "Video_QuizUpgrade",
        [self, asked](bool) {
            if (!self.Valid() || self->opening != asked || self->granted) {
                return;
            }
            self->videoPending = false;
            // Must be set before Grant, because the payout reads it to work out the amount or
            // level.
            self->isUpgrade = true;
            self->Grant();
        },
        [self, asked] {
            // Clearing the flag lets the player try the video again or claim without it. The toast
            // below is shown even if the window has gone.
            if (self.Valid() && self->opening == asked) {
                self->videoPending = false;
            }
            UIManager::Instance().ShowToast(ToastID::NO_ADS);
        });
}

void QuizView::OnBtnClaimClick() {
    if (granted) {
        return;
    }
    ScreenUtils::DesignEvent("Quiz", "Claim");
    ShowInterstitialAtCheckPoint("Inter_QuizUpgrade", 2);
    Grant();
}

// Both the claim button and the video callback end here. The flag is set before any payment, so a
// repeated or nested call pays nothing.
void QuizView::Grant() {
    if (granted) {
        return;
    }
    granted = true;
    // The box left the board when it was opened; the board, the reward and the next
    // question are saved as one, so a box is never paid twice nor lost unpaid.
    StoreBatch batch;
    // The reward kind is read before paying, since closing the window clears the box reward it
    // depends on.
    if (IsAnimalReward()) {
        SendAnimal();
    } else {
        SendCoins();
    }
    // Runs while the batch is still alive, so the board is saved together with the reward and the
    // question count.
    AnimalDataManager::Instance().SaveData();
}

// Adds one level for a right answer and one for the upgrade, capped at the table's top: base 6
// with both gives 8, or 7 if the table ends there. This must match the pictures in ShowClaimPanel,
// or the player gets a different animal from the one shown.
void QuizView::SendAnimal() {
    const int32_t level =
        std::min(baseLevel + (isCorrect ? 1 : 0) + (isUpgrade ? 1 : 0), TopAnimalLevel());
    AnimalDataManager::Instance().DropPetData(level);
    AnalyticsService().ProgressionEvent(ProgressionStatus::Complete, "Quiz",
                                        std::to_string(quizId));
    AdvanceQuiz();
    UIManager::Instance().CloseWindow(WindowID::QuizView);
}

// The two doublings multiply: 100 coins become 200 with either a right answer or the upgrade, and
// 400 with both.
void QuizView::SendCoins() {
    BigNumber coins = coinsReward;
    if (isCorrect) {
        coins = coins * 2.0;
    }
    if (isUpgrade) {
        coins = coins * 2.0;
    }
    CurrencyDataManager::Instance().CoinsChange(coins, false);
    AdvanceQuiz();
    UIManager::Instance().CloseWindow(WindowID::QuizView);
}

// Closing gives up the reward: nothing is paid, yet the question still advances and the board is
// saved without the box. Setting granted also keeps a video that finishes later from paying.
void QuizView::OnBtnCloseClick() {
    if (granted) {
        return;
    }
    granted = true;
    StoreBatch batch;
    AdvanceQuiz();
    AnimalDataManager::Instance().SaveData();
    UIManager::Instance().CloseWindow(WindowID::QuizView);
}

// Wraps to the first question after the last: with 10 questions, 3 leads to 4 and 9 leads to 0.
// This relies on ids running from 0 to the count minus one. With no questions the saved count is
// left alone, which also avoids a division by zero.
void QuizView::AdvanceQuiz() {
    if (questionCount > 0) {
        CommonDataCollection::SetQuizCount((quizId + 1) % questionCount);
    }
}

// Stopping the blink keeps its callback from opening the claim panel on a closed window. The box
// reward is cleared last, so the next opening cannot pay it again.
void QuizView::OnWindowClose() {
    blink.Kill();
    Hide(_StarParticle);
    PlayerDataManager::Instance().SetMergeBoxRewardData(std::nullopt);
}

// The string is the component's registered name and must agree with the name that templates use.
void RegisterQuizComponents() {
    RegisterComponent<QuizView>("QuizView");
}

}  // namespace bz
