// The settings window (sound switches, version, user id, offer wall, exchange and the player's
// own settings with the save backup), the rating window and the review request behind it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/windows/GuiWindow.h"

namespace bz {

class Button;
class Image;
class Node;
class Text;

class SettingView final : public GuiWindow {
public:
    Node* _BtnClose = nullptr;
    Node* _BtnMusic = nullptr;
    Node* _BtnEffect = nullptr;
    Node* _BtnVibrate = nullptr;
    Node* _BtnOW = nullptr;
    Node* _BtnExchange = nullptr;
    Text* _UserId = nullptr;
    Text* _VersionNo = nullptr;
    // The player's settings in the scrolling list.
    Node* _BtnNumberStyle = nullptr;
    Node* _BtnReducedMotion = nullptr;
    Node* _BtnConfirmGems = nullptr;
    Node* _BtnCopySave = nullptr;
    Node* _BtnRestoreSave = nullptr;

    static constexpr const char* kOnBackground = "btn_lightgreen";
    static constexpr const char* kOffBackground = "btn_cyan";
    static constexpr const char* kOnColor = "#FFFFFF";
    static constexpr const char* kOffColor = "#516795";
    // The backup file beside the store in the app data folder.
    static constexpr const char* kBackupFile = "save_backup.txt";

    void UpdateView();
    void OnBtnCloseClick();
    void OnBtnMusicClick();
    void OnBtnEffectClick();
    void OnBtnVibrateClick();
    void OnBtnOWClick();
    void OnBtnExchangeClick();
    void OnUserIdClick();
    void OnBtnNumberStyleClick();
    void OnBtnReducedMotionClick();
    void OnBtnConfirmGemsClick();
    void OnBtnCopySaveClick();
    void OnBtnRestoreSaveClick();

    // The user id shown and copied: empty before the login.
    static std::string RId();

    void Awake() override;
    void OnWindowOpen() override;
    void Load(TemplateReader& reader) override;
};

class RateUsView final : public GuiWindow {
public:
    Node* _BtnDecline = nullptr;
    Node* _BtnRateUs = nullptr;

    void OnBtnDeclineClick();
    void OnBtnRateUsClick();

    void Awake() override;
    void Load(TemplateReader& reader) override;
};

// The review request: ask the service for a flow, launch it, forget the ticket. It lives in
// the service's answers, not on a window, so closing the rating window does not stop it.
class ReviewHelper final {
public:
    ReviewHelper() = delete;
    // The ticket of the flow in progress, or none.
    static std::optional<std::string> playReviewInfo;
    static bool Running() { return running; }
    static void RequestReview();

private:
    static bool running;
};

// A yes/no question above everything: the restore and big gem spending ask with it.
class ConfirmView final : public GuiWindow {
public:
    Text* _Title = nullptr;
    Text* _Message = nullptr;
    Node* _BtnYes = nullptr;
    Node* _BtnNo = nullptr;

    // Opens the question; onYes runs once if the player agrees.
    static void Ask(const std::string& title, const std::string& message,
                    std::function<void()> onYes);
    void OnBtnYesClick();
    void OnBtnNoClick();

    void Awake() override;
    void OnWindowClose() override;
    void Load(TemplateReader& reader) override;

private:
    std::function<void()> onYes;
};

// The desktop stand-in for the platform's review sheet: five stars, submit or not now.
class ReviewDialogView final : public GuiWindow {
public:
    Node* _Stars = nullptr;
    Node* _BtnSubmit = nullptr;
    Node* _BtnNotNow = nullptr;
    int stars = 0;

    void Finish();
    void SetStars(int count);

    void Awake() override;
    void OnWindowOpen() override;
    void Load(TemplateReader& reader) override;

    std::function<void()> onDone;
};

// Runs spend at once, or after a yes when the player asked to confirm spending of this size.
void ConfirmGemSpending(int32_t gems, std::function<void()> spend);

// Installs the dialog as the review service (desktop builds and tests).
void InstallDesktopReview();

}  // namespace bz
