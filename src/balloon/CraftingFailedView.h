// The window after a wrongly folded balloon: retry after a moment, or skip the level (by video,
// or free on the tutorial level).
#pragma once

#include "shell/windows/GuiWindow.h"

namespace bz {

class Button;
class Node;

class CraftingFailedView final : public GuiWindow {
public:
    Node* _AdIcon = nullptr;
    Button* _BtnSkip = nullptr;
    Button* _BtnRetry = nullptr;
    // Seconds before the retry button shows.
    float _RetryDelay = 2.0f;

    void ShowRetryBtn();
    void OnSkipBtnClick();
    void OnRetryBtnClick();

    void Awake() override;
    void OnWindowOpen() override;
    void Load(TemplateReader& reader) override;
    // Laid out below the banner's strip by its own template.
    bool CoversTopStrip() const override { return true; }
};

}  // namespace bz
