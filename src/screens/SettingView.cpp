/*
 * Runs the settings window, its backup and restore, and the confirm, rating and star dialogs. The
 * switches store a new value in CommonDataCollection, pass it to the live sound, number or motion
 * system where there is one, and redraw through UpdateView. A restore inspects an archive, asks
 * through ConfirmView, imports it and then brings the running game in line. A review goes from
 * RateUsView through ReviewHelper to the installed IInAppReview, which on desktop opens
 * ReviewDialogView and reports back when that finishes. Load must run before Awake, which attaches
 * clicks to the bound fields.
 */
#include "screens/SettingView.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ads/OfferWallManager.h"
#include "engine/DeviceInfo.h"
#include "engine/Motion.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "numbers/NodeExt.h"
#include "numbers/NumberText.h"
#include "persistence/state/CollectionCatalog.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/store/PersistenceManager.h"
#include "persistence/savetool/SaveArchive.h"
#include "platform/PlatformServices.h"
#include "rules/BuildingDataManager.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "screens/MergeView.h"
#include "screens/ScreenUtils.h"
#include "screens/StarExchangeView.h"
#include "shell/sound/SoundManager.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz {
namespace {

using ScreenUtils::SetActive;
using ScreenUtils::SetText;

// A null node is skipped, so a template without one of the controls still opens. The Button must
// sit on the node itself, as children are not searched.
void Bind(Node* node, std::function<void()> onClick) {
    if (node) {
        UIManager::Instance().BindBtnEvent(node->GetComponent<Button>(), std::move(onClick));
    }
}

// Looks at direct children only and returns the first text in child order, or null if there is
// none.
Text* LabelOf(Node* node) {
    if (!node) {
        return nullptr;
    }
    for (size_t i = 0; i < node->ChildCount(); ++i) {
        if (Text* text = node->Child(i)->GetComponent<Text>()) {
            return text;
        }
    }
    return nullptr;
}

// A switch: its first child image is the background, the second the icon, and it has one text.
void ShowSwitch(Node* button, bool on) {
    if (!button) {
        return;
    }
    // Images are told apart purely by their order among the children, so reordering them in the
    // template swaps background and icon. Children without an image do not count.
    std::vector<Image*> images;
    for (size_t i = 0; i < button->ChildCount(); ++i) {
        if (Image* image = button->Child(i)->GetComponent<Image>()) {
            images.push_back(image);
        }
    }
    const Color color = NodeExt::ToColor(on ? SettingView::kOnColor : SettingView::kOffColor);
    if (!images.empty()) {
        ScreenUtils::SetSprite(
            images[0],
            ScreenUtils::AtlasSprite(
                "SettingViewAtlas", on ? SettingView::kOnBackground : SettingView::kOffBackground));
    }
    // A switch with a single image has only its background changed.
    if (images.size() > 1) {
        images[1]->color = color;
    }
    if (Text* text = LabelOf(button)) {
        text->color = color;
    }
}

void SetLabel(Node* button, const std::string& label) {
    SetText(LabelOf(button), label);
}

std::string DateText(int64_t utcSeconds) {
    // Zero or a negative time counts as not recorded, so the restore question does not show a
    // meaningless date.
    if (utcSeconds <= 0) {
        return "an unknown date";
    }
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // With a four-digit year the text takes 20 characters and a terminator, which fits in 32.
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%d %H:%M UTC", &tm);
    return out;
}

// The one place that builds the path, so copying and restoring use the same file.
std::filesystem::path BackupPath() {
    return PersistenceManager::Instance().DataDir() / SettingView::kBackupFile;
}

// A file that cannot be opened gives nullopt, while an existing empty file gives an empty string
// that still goes through inspection. Binary mode keeps the bytes exactly as written.
std::optional<std::string> ReadBackupFile() {
    std::ifstream in(BackupPath(), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The building the island shows, read safely: a broken entry must not stop a restore.
std::optional<BuildingData> ShownBuilding() {
    try {
        // Returned by value, so the result taken before a restore can still be compared after the
        // collections have been replaced.
        return BuildingDataManager::Instance().GetBuildingData(CommonDataCollection::BuildingId());
    } catch (const std::exception& e) {
        spdlog::warn("SettingView: building data unreadable: {}", e.what());
        return std::nullopt;
    }
}

// Sound pitches, the coin style and every screen follow the restored state. The island hears
// of each resident that came or went and of a changed stage, as if the player had done it.
void AfterRestore(const std::optional<BuildingData>& before) {
    // Must come first: the settings read below have to come from the restored save and not from
    // instances loaded earlier.
    ResetCollectionInstances();
    SoundManager::Instance().SetMusicPitch(CommonDataCollection::MusicOn() ? 1.0f : 0.0f);
    SoundManager::Instance().SetEffectPicth(CommonDataCollection::SoundOn() ? 1.0f : 0.0f);
    NumberText::SetStyle(static_cast<NumberStyle>(CommonDataCollection::NumberStyle()));
    Motion::SetReduced(CommonDataCollection::ReducedMotion());
    // The board is refreshed only if it is open.
    if (auto* board =
            UIManager::Instance().GetOpenedWindowComponent<MergeView>(WindowID::MergeView)) {
        board->UpdatePitLock();
        board->UpdatePits();
        board->UpdateBottomBtns();
        board->UpdateCraftingBtn();
    }
    MessageBus& bus = MessageBus::Instance();
    const std::optional<BuildingData> after = ShownBuilding();
    // Residents and stages are comparable only within one building. If the restore switched
    // building, or either side was unreadable, no resident or stage message is sent.
    if (before && after && before->BuildingId == after->BuildingId) {
        // With residents 1 and 2 before and 2 and 3 after, this loop reports 1 as gone and the
        // next reports 3 as arrived; 2 is in both and causes no message.
        for (int32_t animal : before->Residents) {
            if (!after->Residents.contains(animal)) {
                bus.Publish(Messages::PlanetResidentChange{after->BuildingId, animal, false});
            }
        }
        for (int32_t animal : after->Residents) {
            if (!before->Residents.contains(animal)) {
                bus.Publish(Messages::PlanetResidentChange{after->BuildingId, animal, true});
            }
        }
        if (before->Stage != after->Stage) {
            bus.Publish(
                Messages::PlanetBuildingUpgrade{after->BuildingId, before->Stage, after->Stage});
        }
    }
    // Redraws only: a level-up message would pay the level's reward again.
    bus.Publish(Messages::CurrencyChange{});
    bus.Publish(Messages::PlayerExpChange{});
    bus.Publish(Messages::AnimalLevelChange{});
}

}  // namespace

// --- SettingView ---------------------------------------------------------------------------

void SettingView::Load(TemplateReader& reader) {
    // Each string is the name looked up in the template, so renaming a field there means changing
    // it here too.
    reader.Bind("_BtnClose", _BtnClose);
    reader.Bind("_BtnMusic", _BtnMusic);
    reader.Bind("_BtnEffect", _BtnEffect);
    reader.Bind("_BtnVibrate", _BtnVibrate);
    reader.Bind("_BtnOW", _BtnOW);
    reader.Bind("_BtnExchange", _BtnExchange);
    reader.Bind("_UserId", _UserId);
    reader.Bind("_VersionNo", _VersionNo);
    reader.Bind("_BtnNumberStyle", _BtnNumberStyle);
    reader.Bind("_BtnReducedMotion", _BtnReducedMotion);
    reader.Bind("_BtnConfirmGems", _BtnConfirmGems);
    reader.Bind("_BtnCopySave", _BtnCopySave);
    reader.Bind("_BtnRestoreSave", _BtnRestoreSave);
}

void SettingView::Awake() {
    Bind(_BtnClose, [this] { OnBtnCloseClick(); });
    Bind(_BtnMusic, [this] { OnBtnMusicClick(); });
    Bind(_BtnEffect, [this] { OnBtnEffectClick(); });
    Bind(_BtnVibrate, [this] { OnBtnVibrateClick(); });
    Bind(_BtnOW, [this] { OnBtnOWClick(); });
    Bind(_BtnExchange, [this] { OnBtnExchangeClick(); });
    // This field is a Text, so the click is bound through its node, which needs a Button of its
    // own.
    if (_UserId) {
        Bind(&_UserId->GetNode(), [this] { OnUserIdClick(); });
    }
    Bind(_BtnNumberStyle, [this] { OnBtnNumberStyleClick(); });
    Bind(_BtnReducedMotion, [this] { OnBtnReducedMotionClick(); });
    Bind(_BtnConfirmGems, [this] { OnBtnConfirmGemsClick(); });
    Bind(_BtnCopySave, [this] { OnBtnCopySaveClick(); });
    Bind(_BtnRestoreSave, [this] { OnBtnRestoreSaveClick(); });
}

void SettingView::OnWindowOpen() {
    UpdateView();
}

std::string SettingView::RId() {
    // The login keeps the user's id; before one there is none to show.
    return CommonDataCollection::UserRId().value_or("");
}

// Draws everything from the stored settings and keeps no state of its own. Handlers must therefore
// store the new value before calling it, or the old one is shown.
void SettingView::UpdateView() {
    ShowSwitch(_BtnMusic, CommonDataCollection::MusicOn());
    ShowSwitch(_BtnEffect, CommonDataCollection::SoundOn());
    ShowSwitch(_BtnVibrate, CommonDataCollection::VibrationOn());
    SetText(_VersionNo, fmt::format("Version {0}", CommonDataCollection::AppVersion()));
    SetText(_UserId, fmt::format("User Id: {0}", RId()));

    const bool scientific = CommonDataCollection::NumberStyle() == 1;
    // The number style is a choice between two formats and not an on/off setting, so it is always
    // drawn as on and the label shows a sample of the current format.
    ShowSwitch(_BtnNumberStyle, true);
    SetLabel(_BtnNumberStyle, scientific ? "1.23e15" : "1.23T");
    ShowSwitch(_BtnReducedMotion, CommonDataCollection::ReducedMotion());
    SetLabel(_BtnReducedMotion, CommonDataCollection::ReducedMotion() ? "ON" : "OFF");
    ShowSwitch(_BtnConfirmGems, CommonDataCollection::ConfirmGemSpending());
    SetLabel(_BtnConfirmGems, CommonDataCollection::ConfirmGemSpending() ? "ON" : "OFF");
    // The threshold text belongs to the button's row, not the button, so it is reached through the
    // parent. If the row or its title is absent, the text is left alone.
    if (Node* row = _BtnConfirmGems ? _BtnConfirmGems->Parent() : nullptr) {
        if (Node* title = row->Find("Title")) {
            SetText(title->GetComponent<Text>(),
                    fmt::format("Confirm {0}+ gems", CommonDataCollection::GemConfirmThreshold()));
        }
    }
}

void SettingView::OnBtnCloseClick() {
    UIManager::Instance().CloseWindow(WindowID::SettingView);
}

void SettingView::OnBtnMusicClick() {
    // The new value is worked out once, because after the store a second read would give the
    // opposite of what was meant.
    const bool on = !CommonDataCollection::MusicOn();
    CommonDataCollection::SetMusicOn(on);
    SoundManager::Instance().SetMusicPitch(on ? 1.0f : 0.0f);
    UpdateView();
}

void SettingView::OnBtnEffectClick() {
    const bool on = !CommonDataCollection::SoundOn();
    CommonDataCollection::SetSoundOn(on);
    SoundManager::Instance().SetEffectPicth(on ? 1.0f : 0.0f);
    UpdateView();
}

void SettingView::OnBtnVibrateClick() {
    CommonDataCollection::SetVibrationOn(!CommonDataCollection::VibrationOn());
    UpdateView();
}

void SettingView::OnBtnOWClick() {
    // A refusal has already shown its toast or the detection window.
    if (OfferWallManager::CheckUserStateBlocked()) {
        OfferWallManager::ShowOfferWall(nullptr);
    }
}

void SettingView::OnBtnExchangeClick() {
    UIManager::Instance().CloseWindow(WindowID::SettingView);
    StarExchangeView::Open();
}

void SettingView::OnUserIdClick() {
    GetClipboard().SetText(RId());
    UIManager::Instance().ShowToast(ToastID::CONTENT_COPIED);
}

void SettingView::OnBtnNumberStyleClick() {
    // Style 1 goes to 0, and any other stored value goes to 1.
    const int32_t style = CommonDataCollection::NumberStyle() == 1 ? 0 : 1;
    CommonDataCollection::SetNumberStyle(style);
    // The style has to change before the message below goes out, or the coin texts would redraw in
    // the old format.
    NumberText::SetStyle(static_cast<NumberStyle>(style));
    // Every coin text redraws on a currency change.
    MessageBus::Instance().Publish(Messages::CurrencyChange{});
    UpdateView();
}

void SettingView::OnBtnReducedMotionClick() {
    const bool calm = !CommonDataCollection::ReducedMotion();
    CommonDataCollection::SetReducedMotion(calm);
    // The stored value alone does not reach the running animations' switch, so Motion is told as
    // well; AfterRestore does the same.
    Motion::SetReduced(calm);
    UpdateView();
}

void SettingView::OnBtnConfirmGemsClick() {
    // No live system needs telling, since the free function ConfirmGemSpending reads the setting
    // at every purchase.
    CommonDataCollection::SetConfirmGemSpending(!CommonDataCollection::ConfirmGemSpending());
    UpdateView();
}

void SettingView::OnBtnCopySaveClick() {
    UIManager& ui = UIManager::Instance();
    try {
        // What the game holds now, not only what was last written.
        SaveCollectionInstances();
        // The login token is left out of the archive, which is why a restore has to put the
        // device's own token back.
        const std::string archive = ExportSaveArchive(SaveArchiveSecrets::Leave);
        // The clipboard is filled before the file is tried, so a failed write still leaves the
        // player a usable copy and gets its own toast.
        GetClipboard().SetText(archive);
        // The error_code overload reports failure without throwing. The code is not examined
        // because a missing folder makes the stream fail, and that is checked below.
        std::error_code ec;
        std::filesystem::create_directories(BackupPath().parent_path(), ec);
        std::ofstream out(BackupPath(), std::ios::binary | std::ios::trunc);
        out << archive;
        // Closing flushes the buffer, so the check after it also catches write errors that only
        // show up then, such as a full disk.
        out.close();
        if (!out) {
            spdlog::warn("SettingView: could not write {}", BackupPath().string());
            ui.ShowToast(ToastID::SAVE_COPIED_NO_FILE);
            return;
        }
        ui.ShowToast(ToastID::SAVE_COPIED);
    } catch (const SaveArchiveError& e) {
        spdlog::error("SettingView: backup refused: {}", e.what());
        // The toast text is used as a format string checked only at run time, so its placeholders
        // must fit the single argument given here.
        ui.ShowToast(fmt::format(fmt::runtime(ToastID::SAVE_NOT_BACKED_UP), e.what()));
    }
}

void SettingView::OnBtnRestoreSaveClick() {
    UIManager& ui = UIManager::Instance();
    // The clipboard first (a backup just pasted from elsewhere), then the backup file.
    std::string text;
    SaveArchiveSummary summary;
    std::string refusal;
    bool found = false;
    const std::string clip = GetClipboard().GetText();
    if (!clip.empty()) {
        try {
            // Inspection throws on a bad archive, so text and found are set only for one that
            // passed.
            summary = InspectSaveArchive(clip);
            text = clip;
            found = true;
        } catch (const SaveArchiveError& e) {
            refusal = e.what();
        }
    }
    // The file is read only when the clipboard held nothing usable, so a valid clipboard backup
    // wins even over a newer file.
    if (!found) {
        if (std::optional<std::string> file = ReadBackupFile()) {
            try {
                summary = InspectSaveArchive(*file);
                text = *file;
                found = true;
            } catch (const SaveArchiveError& e) {
                // The clipboard's reason takes priority: if both sources are refused, the toast
                // explains the clipboard one.
                if (refusal.empty()) {
                    refusal = e.what();
                }
            }
        }
    }
    // With no reason collected there was nothing to inspect, so the toast says there is no backup;
    // otherwise it gives the reason for the refusal.
    if (!found) {
        ui.ShowToast(refusal.empty()
                         ? std::string(ToastID::NO_BACKUP)
                         : fmt::format(fmt::runtime(ToastID::BACKUP_REFUSED), refusal));
        return;
    }
    // The summary comes from inspection alone; nothing in the current game has been replaced at
    // this point.
    const std::string message = fmt::format(
        "Level {0}, {1} coins, saved {2}.\nThis replaces your current game.", summary.playerLv,
        summary.coins.empty() ? "0" : NumberText::Coins(BigNumber(summary.coins)),
        DateText(summary.exportedAt));
    // The archive text is captured by copy because this method has returned by the time the player
    // answers. The view itself is not captured, since the settings window may be closed by then.
    ConfirmView::Ask("RESTORE SAVE?", message, [text] {
        // This device's login stays: backups carry no token.
        const std::optional<std::string> token = CommonDataCollection::SessionToken();
        // Has to be read before the import, as afterwards the old residents and stage can no
        // longer be looked up.
        const std::optional<BuildingData> before = ShownBuilding();
        try {
            ImportSaveArchive(text);
        } catch (const SaveArchiveError& e) {
            UIManager::Instance().ShowToast(
                fmt::format(fmt::runtime(ToastID::BACKUP_REFUSED), e.what()));
            // A refused import leaves before the redraws and the token write.
            return;
        }
        AfterRestore(before);
        // Written after the import and after AfterRestore has reset the collections, so that the
        // token lands in the restored data and is not replaced by it.
        CommonDataCollection::SetSessionToken(token);
        // The window is looked up again and redrawn only if it is still open.
        if (auto* view = UIManager::Instance().GetOpenedWindowComponent<SettingView>(
                WindowID::SettingView)) {
            view->UpdateView();
        }
        UIManager::Instance().ShowToast(ToastID::SAVE_RESTORED);
    });
}

// --- RateUsView ----------------------------------------------------------------------------

void RateUsView::Load(TemplateReader& reader) {
    reader.Bind("_BtnDecline", _BtnDecline);
    reader.Bind("_BtnRateUs", _BtnRateUs);
}

void RateUsView::Awake() {
    Bind(_BtnDecline, [this] { OnBtnDeclineClick(); });
    Bind(_BtnRateUs, [this] { OnBtnRateUsClick(); });
}

void RateUsView::OnBtnDeclineClick() {
    UIManager::Instance().CloseWindow(WindowID::RateUsView);
}

void RateUsView::OnBtnRateUsClick() {
    // The request answers through callbacks, so the window closes without waiting for the outcome.
    ReviewHelper::RequestReview();
    UIManager::Instance().CloseWindow(WindowID::RateUsView);
}

// --- ReviewHelper --------------------------------------------------------------------------

std::optional<std::string> ReviewHelper::playReviewInfo;
// Allows one review flow at a time. It is set on request and cleared either by an error answer or
// when the launched flow reports that it is done.
bool ReviewHelper::running = false;

void ReviewHelper::RequestReview() {
    if (running) {
        return;
    }
    running = true;
    // The callbacks capture nothing and touch only static members, so they do not depend on the
    // window that started the request.
    InAppReview().RequestReviewFlow([](const std::string& ticket, const std::string& error) {
        if (!error.empty()) {
            spdlog::info("Review: no flow ({})", error);
            running = false;
            return;
        }
        playReviewInfo = ticket;
        // An IInAppReview implementation has to call this callback on every way out; otherwise
        // running stays true and later requests return at once.
        InAppReview().LaunchReviewFlow(ticket, [] {
            playReviewInfo.reset();
            running = false;
        });
    });
}

// --- ConfirmView ---------------------------------------------------------------------------

void ConfirmView::Load(TemplateReader& reader) {
    reader.Bind("_Title", _Title);
    reader.Bind("_Message", _Message);
    reader.Bind("_BtnYes", _BtnYes);
    reader.Bind("_BtnNo", _BtnNo);
}

void ConfirmView::Awake() {
    Bind(_BtnYes, [this] { OnBtnYesClick(); });
    Bind(_BtnNo, [this] { OnBtnNoClick(); });
}

// Opens the window first and fills it afterwards, because the component can only be fetched from
// an opened window. If that fails, the action is dropped and not run unconfirmed.
void ConfirmView::Ask(const std::string& title, const std::string& message,
                      std::function<void()> onYes) {
    UIManager& ui = UIManager::Instance();
    ui.OpenWindow(WindowID::ConfirmView, UILayer::UI_TOP);
    auto* view = ui.GetOpenedWindowComponent<ConfirmView>(WindowID::ConfirmView);
    if (!view) {
        spdlog::error("ConfirmView: template missing; nothing was done");
        return;
    }
    SetText(view->_Title, title);
    SetText(view->_Message, message);
    view->onYes = std::move(onYes);
}

void ConfirmView::OnBtnYesClick() {
    // Taken first: a second press or the close must not run it again.
    std::function<void()> action = std::move(onYes);
    // A moved-from std::function may still hold something, so it is emptied explicitly.
    onYes = nullptr;
    // Closed before the action runs, so the action can open another question in the same window.
    // The close clears onYes, but the local copy is unaffected.
    UIManager::Instance().CloseWindow(WindowID::ConfirmView);
    if (action) {
        action();
    }
}

void ConfirmView::OnBtnNoClick() {
    onYes = nullptr;
    UIManager::Instance().CloseWindow(WindowID::ConfirmView);
}

// Covers closes that do not come from the two buttons, so an unanswered action cannot linger until
// the next question.
void ConfirmView::OnWindowClose() {
    onYes = nullptr;
}

// The threshold is inclusive: at 50, a price of 49 is spent at once and a price of 50 asks first.
// When asked, spend runs only after a yes, so callers must put the whole purchase inside it and
// not after this call.
void ConfirmGemSpending(int32_t gems, std::function<void()> spend) {
    if (!CommonDataCollection::ConfirmGemSpending() ||
        gems < CommonDataCollection::GemConfirmThreshold()) {
        spend();
        return;
    }
    ConfirmView::Ask("SPEND GEMS?", fmt::format("Spend {0} gems on this?", gems), std::move(spend));
}

// --- ReviewDialogView ----------------------------------------------------------------------

void ReviewDialogView::Load(TemplateReader& reader) {
    reader.Bind("_Stars", _Stars);
    reader.Bind("_BtnSubmit", _BtnSubmit);
    reader.Bind("_BtnNotNow", _BtnNotNow);
}

void ReviewDialogView::Awake() {
    if (_Stars) {
        for (size_t i = 0; i < _Stars->ChildCount(); ++i) {
            // Child positions start at 0 and star counts at 1, so the third child gives 3. The
            // count is captured by value, so each star keeps its own number.
            const int count = static_cast<int>(i) + 1;
            Bind(_Stars->Child(i), [this, count] { SetStars(count); });
        }
    }
    // Here the star count goes only to the log; after that, submitting ends the dialog exactly as
    // Not Now does.
    Bind(_BtnSubmit, [this] {
        spdlog::info("Review: {} star(s) given", stars);
        Finish();
    });
    Bind(_BtnNotNow, [this] { Finish(); });
}

void ReviewDialogView::OnWindowOpen() {
    // Clears the stars left from an earlier showing and also disables Submit until one is chosen.
    SetStars(0);
}

void ReviewDialogView::SetStars(int count) {
    stars = count;
    if (!_Stars) {
        return;
    }
    // With a count of 3, children 0 to 2 are drawn full and the rest empty.
    for (size_t i = 0; i < _Stars->ChildCount(); ++i) {
        ScreenUtils::SetSprite(
            _Stars->Child(i)->GetComponent<Image>(),
            ScreenUtils::AtlasSprite("CommonAtlas",
                                     static_cast<int>(i) < count ? "star_full" : "star_empty"));
    }
    if (_BtnSubmit) {
        if (Button* submit = _BtnSubmit->GetComponent<Button>()) {
            submit->interactable = count > 0;
        }
    }
}

// Closes the window first, then moves the callback into a local so that it runs once, even if it
// opens the dialog again.
void ReviewDialogView::Finish() {
    UIManager::Instance().CloseWindow(WindowID::ReviewDialogView);
    if (auto done = std::move(onDone)) {
        onDone = nullptr;
        done();
    }
}

namespace {

// The review sheet of the desktop build: answers on a later frame, like a platform would.
class DialogReview final : public IInAppReview {
public:
    void RequestReviewFlow(FlowAnswer answer) override {
        UIManager& ui = UIManager::Instance();
        ui.GetWorld().GetScheduler().Delay(ui, 0.1f, [answer] {
            // Calling an empty std::function throws, so a request without an answer callback is
            // let through quietly.
            if (answer) {
                answer("desktop-review", "");
            }
        });
    }
    void LaunchReviewFlow(const std::string&, std::function<void()> done) override {
        UIManager& ui = UIManager::Instance();
        ui.OpenWindow(WindowID::ReviewDialogView, UILayer::UI_TOP);
        auto* dialog = ui.GetOpenedWindowComponent<ReviewDialogView>(WindowID::ReviewDialogView);
        if (!dialog) {
            // Without a dialog nobody could finish the flow, so it is reported as done straight
            // away and ReviewHelper can accept another request.
            if (done) {
                done();
            }
            return;
        }
        // Handed over to the dialog, whose Finish calls it after either button.
        dialog->onDone = std::move(done);
    }
};

}  // namespace

void InstallDesktopReview() {
    // Static because only its address is passed on; the object has to outlive this call and stays
    // alive until the program ends.
    static DialogReview review;
    SetInAppReview(&review);
}

}  // namespace bz
