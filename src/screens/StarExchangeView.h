// The gem exchange: shows the server's token balance and, on confirmation, asks the server to
// consume all of it for the same number of gems.
#pragma once

#include <cstdint>

#include "shell/windows/GuiWindow.h"

namespace bz {

class Button;
class Text;

class StarExchangeView final : public GuiWindow {
public:
    static constexpr int32_t MIN_EXCHANGE_TOKENS = 50;

    // Opens the window on its layer (the settings window's exchange button calls this after
    // closing itself).
    static void Open();

    Button* _BtnClose = nullptr;
    Button* _BtnConfirm = nullptr;
    Text* _StarsNum = nullptr;
    Text* _GemsNum = nullptr;

    void OnBtnCloseClick();
    void OnBtnConfirmClick();

    void Awake() override;
    void OnWindowOpen() override;
    void Load(TemplateReader& reader) override;

    // Both numbers from ServerDataManager's balance.
    void ShowBalance();

private:
    void OnExchanged(bool success, int32_t reward);

    bool exchanging = false;  // a request is in flight: further confirms are ignored
};

}  // namespace bz
