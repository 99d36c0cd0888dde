// The quiz that opens a gift box: one question, two answers, a reward whatever the answer,
// more for a right one and more again after a video.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/Tween.h"
#include "numbers/BigNumber.h"
#include "shell/windows/GuiWindow.h"

namespace bz {

class Button;
class Image;
class Node;
class ParticleSystem;
class Text;

class QuizView final : public GuiWindow {
public:
    static constexpr std::string_view COLOR_NORMAL = "FFD200";
    static constexpr std::string_view COLOR_CORRECT = "1ED989";
    static constexpr std::string_view COLOR_INCORRECT = "FF2400";
    static constexpr std::string_view COLOR_TEXT_NORMAL = "D27700";
    static constexpr std::string_view COLOR_TEXT_CORRECT = "00811E";
    static constexpr std::string_view COLOR_TEXT_INCORRECT = "9F0000";
    static constexpr std::string_view COLOR_TEXT_BASE = "FFFFFF";

    Button* _BtnClose = nullptr;
    Button* _BtnOption1 = nullptr;
    Button* _BtnOption2 = nullptr;
    Image* _Sprite = nullptr;
    Image* _RewardIcon = nullptr;
    Text* _RewardText = nullptr;
    Text* _QuestionText = nullptr;
    Node* _ClaimPanel = nullptr;
    Node* _SingleReward = nullptr;
    Node* _DoubleReward = nullptr;
    Button* _BtnUpgrade = nullptr;
    Button* _BtnClaim = nullptr;
    ParticleSystem* _StarParticle = nullptr;
    ParticleSystem* _BurstParticle = nullptr;

    bool isCorrect = false;
    bool isUpgrade = false;
    BigNumber coinsReward = BigNumber::Zero();

    void OnBtnCloseClick();
    void OnBtnOpt1Click() { CheckOption(0); }
    void OnBtnOpt2Click() { CheckOption(1); }
    void OnBtnUpgradeClick();
    void OnBtnClaimClick();
    void CheckOption(int option);

    // The base level of an animal reward: four below the game level, at least 1.
    static int32_t BaseAnimalLevel(int32_t gameLv);

    void Awake() override;
    void OnWindowOpen() override;
    void OnWindowClose() override;
    void Load(TemplateReader& reader) override;

private:
    void InitView();
    void ShowClaimPanel();
    void Grant();
    void SendAnimal();
    void SendCoins();
    void AdvanceQuiz();
    bool IsAnimalReward() const;
    Text* OptionText(Button* option) const;

    int32_t quizId = 0;
    int32_t answer = 0;
    int32_t questionCount = 0;
    int32_t baseLevel = 1;
    // Presses come faster than windows close: one answer and one grant per opening.
    bool answered = false;
    bool granted = false;
    bool videoPending = false;
    int opening = 0;
    Sequence blink;
};

void RegisterQuizComponents();

}  // namespace bz
