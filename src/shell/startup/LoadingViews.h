// The loading window shown at start, and the modal waiting window of outside services.
#pragma once

#include "shell/windows/GuiWindow.h"

namespace bz {

class ProgressBar;

class LoadingView final : public GuiWindow {
public:
    static inline float LOADING_TIME = 1.5f;

    ProgressBar* _PB = nullptr;

    // Once, when the loading time has passed: closes this window and opens the first screens.
    void OnLoadingComplete();

    float CurrentValue() const { return currentValue; }
    bool ProgressEnd() const { return progressEnd; }

    void Update() override;
    void Load(TemplateReader& reader) override;
    // The splash fills the screen; a banner that loads meanwhile shows over it.
    bool CoversTopStrip() const override { return true; }

private:
    float currentValue = 0.0f;
    bool progressEnd = false;
};

// Its look is all in its template.
class CommonLoadingView final : public GuiWindow {
public:
};

}  // namespace bz
