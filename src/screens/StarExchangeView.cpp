/*
 * Trades the player's whole server token balance for the same number of gems. Opening draws the
 * last known balance and then asks the server for a fresh one; confirming checks the minimum,
 * blocks further confirms and shows the loading window until the answer reaches OnExchanged. Both
 * requests hold a Ref to the window, so an answer that comes after it is gone does not touch it.
 */
#include "screens/StarExchangeView.h"

#include <fmt/format.h>

#include "engine/Template.h"
#include "engine/Ui.h"
#include "network/Client.h"
#include "network/ServerDataManager.h"
#include "rules/CurrencyDataManager.h"
#include "screens/ScreenUtils.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz {

using ScreenUtils::SetText;

void StarExchangeView::Open() {
    UIManager::Instance().OpenWindow(WindowID::StarExchangeView, UILayer::OVERLAY_UPPER);
}

void StarExchangeView::Load(TemplateReader& reader) {
    reader.Bind("_BtnClose", _BtnClose);
    reader.Bind("_BtnConfirm", _BtnConfirm);
    reader.Bind("_StarsNum", _StarsNum);
    reader.Bind("_GemsNum", _GemsNum);
}

void StarExchangeView::Awake() {
    UIManager& ui = UIManager::Instance();
    ui.BindBtnEvent(_BtnClose, [this] { OnBtnCloseClick(); });
    ui.BindBtnEvent(_BtnConfirm, [this] { OnBtnConfirmClick(); });
}

void StarExchangeView::OnWindowOpen() {
    ShowBalance();
    // Offers credited since the login are on the server only: ask for the balance as it is now.
    Ref<StarExchangeView> self(this);
    Client::RefreshTokens([self](bool fresh) {
        // A failed refresh leaves the numbers drawn on opening.
        if (self && fresh) {
            self->ShowBalance();
        }
    });
}

void StarExchangeView::ShowBalance() {
    const std::string tokens = std::to_string(ServerDataManager::Instance().Tokens);
    SetText(_StarsNum, tokens);
    SetText(_GemsNum, tokens);
}

void StarExchangeView::OnBtnCloseClick() {
    UIManager::Instance().CloseWindow(WindowID::StarExchangeView);
}

void StarExchangeView::OnBtnConfirmClick() {
    if (exchanging) {
        return;
    }
    // Read once and carried through the request: the minimum check, the gems granted and the toast
    // use this number, whatever Tokens becomes meanwhile.
    const int32_t reward = ServerDataManager::Instance().Tokens;
    UIManager& ui = UIManager::Instance();
    // The limit itself passes: a balance of 50 is exchanged, 49 only shows the toast.
    if (reward < MIN_EXCHANGE_TOKENS) {
        ui.ShowToast(fmt::format(fmt::runtime(ToastID::EXCHANGE_MINIMUM), MIN_EXCHANGE_TOKENS));
        return;
    }
    exchanging = true;
    ui.OpenWindow(WindowID::CommonLoadingView, UILayer::UI_TOP);
    Ref<StarExchangeView> self(this);
    Client::ExchangeTokens([self, reward](bool success) {
        if (self) {
            self->OnExchanged(success, reward);
        } else if (success) {
            // The server consumed the tokens: the gems are the player's even without the window.
            CurrencyDataManager::Instance().GemsChange(reward, false);
        }
    });
}

void StarExchangeView::OnExchanged(bool success, int32_t reward) {
    // Cleared before the result is looked at, so the player can confirm again after a failure.
    exchanging = false;
    UIManager& ui = UIManager::Instance();
    ui.CloseWindow(WindowID::CommonLoadingView);
    if (!success) {
        ui.ShowToast(ToastID::NETWORK_ERROR);
        return;
    }
    CurrencyDataManager::Instance().GemsChange(reward, false);
    ui.ShowToast(fmt::format(fmt::runtime(ToastID::EXCHANGE_CLAIMED), reward));
    ui.CloseWindow(WindowID::StarExchangeView);
}

}  // namespace bz
