// The building screen: the current island building's level, income bonus, stage progress and
// resident slots, and its upgrade for gems.
#pragma once

#include <cstdint>
#include <string>

#include "persistence/state/Records.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "shell/windows/GuiWindow.h"

namespace bz {

class Button;
class CanvasGroup;
class Image;
class ParticleSystem;
class ProgressBar;
class Text;

class BuildingView final : public GuiWindow {
public:
    Button* _BtnClose = nullptr;
    Button* _BtnUpgrade = nullptr;
    Button* _BtnSelect = nullptr;
    ProgressBar* _Progress = nullptr;
    Image* _ProgressFiller = nullptr;
    ParticleSystem* _ProgressParticle = nullptr;
    CanvasGroup* _ProgressLight = nullptr;
    Image* _BuildingSprite = nullptr;
    Image* _AnimalSprite = nullptr;
    Text* _Name = nullptr;
    Text* _LvNum = nullptr;
    Text* _Desc = nullptr;
    Text* _UpgradeDescBefore = nullptr;
    Text* _UpgradeDescAfter = nullptr;
    Text* _ProgressDesc = nullptr;
    Text* _Price = nullptr;
    Text* _SlotDesc = nullptr;

    static constexpr const char* MAX_TEXT = "MAX";
    static constexpr const char* INTER_PLACEMENT = "Inter_BuildingUpgrade";
    static constexpr int32_t INTER_LIMIT = 2;

    void OnWindowOpen() override;
    void OnWindowClose() override;
    void UpdateView();
    void OnBtnCloseClick();
    void OnBtnUpgradeClick();
    void OnBtnSelectClick();
    void OnResidentChanged(const Messages::PlanetResidentChange& msg);
    // A new stage: the full-screen reveal of the new building.
    void ShowStageReveal(int32_t buildingId, const BuildingData& data);

    // "{0:N0}": whole number with group separators.
    static std::string FormatN0(int64_t value);

    void Awake() override;
    void OnDestroy() override;
    void Load(TemplateReader& reader) override;

private:
    // The upgrade itself, once any question about the gems was answered.
    void Upgrade(int32_t buildingId);

    BusSubscription residentSub;
    bool bound = false;
};

}  // namespace bz
