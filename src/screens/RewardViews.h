// The one-off reward pop-ups: a newly unlocked animal, a player level-up and the offline
// earnings, each with a plain claim and a video that multiplies the reward.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "numbers/BigNumber.h"
#include "shell/windows/GuiWindow.h"
#include "tables/AnimalCSVAutoModel.h"
#include "tables/PlayerLvCSVAutoModel.h"

namespace bz {

// Forward declarations are enough here because the views hold these types only by pointer. Code
// that uses the widgets must include their full headers.
class Button;
class Image;
class Node;
class ParticleSystem;
class SpinnerBtn;
class Text;

// The video multipliers of the spinner's five sectors.
inline constexpr std::array<int, 5> kSpinnerMultipliers{2, 3, 5, 3, 2};

class NewAnimalView final : public GuiWindow {
public:
    // The widget pointers start null and the view declares no destructor to free them, so it does
    // not own what they point to.
    Image* _Sprite = nullptr;
    Text* _SpriteName = nullptr;
    Text* _CoinsNum = nullptr;
    Text* _GemsNum = nullptr;
    Text* _BtnVideoText = nullptr;
    Button* _BtnVideo = nullptr;
    Button* _BtnClaim = nullptr;
    ParticleSystem* _CloudParticle = nullptr;
    ParticleSystem* _BurstParticle = nullptr;
    // Empty until a table row is put in, so test it before reading a field.
    std::optional<AnimalCSVAutoModel> config;
    // A copy of the shared table: changing it in one window leaves the other windows and the
    // constant as they were.
    std::array<int, 5> multipliers = kSpinnerMultipliers;

    void OnBtnVideoClick();
    void OnBtnClaimClick();
    void LateCloseWindow();
    // Outside code can read the flag here but cannot set it.
    bool Paid() const { return paid; }

    void Awake() override;
    void OnWindowOpen() override;
    void Load(TemplateReader& reader) override;

private:
    void Pay(int multiplier);
    bool paid = false;
};

class PlayerLvUpView final : public GuiWindow {
public:
    Image* _Sprite = nullptr;
    Text* _LvNum = nullptr;
    Text* _GemsNum = nullptr;
    Text* _BtnVideoText = nullptr;
    Node* _Grid = nullptr;
    Button* _BtnVideo = nullptr;
    Button* _BtnClaim = nullptr;
    ParticleSystem* _BurstParticle = nullptr;
    std::optional<PlayerLvCSVAutoModel> config;
    std::array<int, 5> multipliers = kSpinnerMultipliers;

    void OnBtnVideoClick();
    void OnBtnClaimClick();
    void LateCloseWindow();

    void Awake() override;
    void OnWindowOpen() override;
    void Load(TemplateReader& reader) override;

private:
    bool paid = false;
};

class OfflineView final : public GuiWindow {
public:
    // Both buttons are held as plain nodes, unlike in the two views above, so reaching the Button
    // takes a component lookup.
    Node* _BtnVideo = nullptr;
    Node* _BtnClaim = nullptr;
    Text* _Number = nullptr;
    ParticleSystem* _BurstParticle = nullptr;
    // Seconds before the plain claim shows.
    float _ClaimDelay = 2.0f;
    BigNumber reward;

    void OnBtnVideoClick();
    void OnBtnClaimClick();
    void LateCloseWindow();

    void Awake() override;
    void OnWindowOpen() override;
    void Load(TemplateReader& reader) override;

private:
    void Pay(int multiplier);
    bool paid = false;
};

}  // namespace bz
