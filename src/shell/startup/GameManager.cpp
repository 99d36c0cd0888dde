/*
 * Starts the outside services and the session's data, then keeps the game's periodic work going
 * until it quits. Awake sets up the device, the services and the sound; Start opens the loading
 * window, applies the stored settings and switches on the repeating timer. From then on
 * OnTimerUpdate hands the same time step to the advert pacing, the player data and the storage.
 * Pausing and quitting both store the offline timestamp and flush the storage.
 */
#include "shell/startup/GameManager.h"

#include <spdlog/spdlog.h>

#include <exception>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/Assets.h"
#include "engine/Motion.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/TimerComponent.h"
#include "engine/World.h"
#include "numbers/NumberText.h"
#include "numbers/VersionUtils.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/store/PersistenceManager.h"
#include "platform/PlatformServices.h"
#include "rules/PlayerDataManager.h"
#include "shell/sound/SoundManager.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz {

// Sets the device up before the services, and initialises the sound manager here because Start
// already asks it for music.
void GameManager::Awake() {
    GetNode().DontDestroyOnLoad();
    Display().SetSleepTimeout(-1);
    Display().SetTargetFrameRate(60);
    InitSDK();
    SoundManager::Instance().Init();
}

AdPlacementIds GameManager::LoadAdPlacementIds() {
    AdPlacementIds ids;
    const std::optional<std::string> text = Assets::ReadText(CommonConfigPath, ".json");
    if (!text) {
        spdlog::error("GameManager: {}.json missing; ad placements left empty", CommonConfigPath);
        return ids;
    }
    // The third argument turns exceptions off: malformed text gives a discarded value, which is no
    // object either, so the one check below covers broken text as well as a top-level array or
    // number.
    const nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (!doc.is_object()) {
        spdlog::error("GameManager: {}.json is not a JSON object; ad placements left empty",
                      CommonConfigPath);
        return ids;
    }
    // Reads one member on its own: a missing or non-text one is logged and leaves its id empty,
    // while the other ids are still read.
    auto read = [&doc](const char* key, std::string& out) {
        auto it = doc.find(key);
        if (it == doc.end() || !it->is_string()) {
            spdlog::error("GameManager: {}.json has no text member {}", CommonConfigPath, key);
            return;
        }
        out = it->get<std::string>();
    };
    read("VideoPlacementId", ids.video);
    read("InterstitialPlacementId", ids.interstitial);
    read("BannerPlacementId", ids.banner);
    return ids;
}

void GameManager::InitSDK() {
    Attribution().Init();
    Analytics().Init();
    IMediationConfig& config = MediationConfig();
    AdMediation().InitSdk(config.TopOnId(), config.TopOnKey());
    // Must come after the mediation SDK's start and before the three calls below, which take their
    // ids from this member.
    adPlacements = LoadAdPlacementIds();
    AdMediation().InitVideoAds(adPlacements.video);
    AdMediation().InitInterstitalAds(adPlacements.interstitial);
    AdMediation().InitBannerAds(adPlacements.banner);
}

void GameManager::InitGameData() {
    UIManager::Instance().OpenWindow(WindowID::LoadingView, UILayer::OVERLAY_UPPER);
    const std::optional<std::string> installVersion = CommonDataCollection::InstallVersion();
    // Without a stored install version there is nothing to compare, so the guide step stays as it
    // is. With 1.0.0 stored and 1.1.0 running the comparison is negative and the step is set;
    // equal versions change nothing. The loading window reads the step only once its loading time
    // has passed, so it acts on the value written here.
    if (installVersion && !installVersion->empty()) {
        try {
            if (VersionUtils::CompareVersions(*installVersion, CommonDataCollection::AppVersion()) <
                0) {
                // Updated since the install: the tutorial counts as done.
                CommonDataCollection::SetGuideStep(16);
            }
        } catch (const std::exception& e) {
            // An unreadable stored version is left alone; it only decides the tutorial.
            spdlog::error("GameManager: install version \"{}\" unreadable: {}", *installVersion,
                          e.what());
        }
    }
    PlayerDataManager::Instance().UpdateFreeGems();
}

void GameManager::Start() {
    InitGameData();
    NumberText::SetStyle(static_cast<NumberStyle>(CommonDataCollection::NumberStyle()));
    Motion::SetReduced(CommonDataCollection::ReducedMotion());
    Display().SetOrientation(ScreenOrientation::Portrait);
    SoundManager::Instance().PlayMusic(Musics::BGM_GAME);
    // The subscription is held in a member, so that the callback, which captures this object,
    // stays tied to it.
    fingerDown = GetWorld().GetInput().onFingerDown.Connect(
        [this](Finger& finger) { OnUserAction(finger); });
    LoginService().LoginRetryAction();
    if (_Timer) {
        _Timer->SwitchOn([this](Timer& timer) { OnTimerUpdate(timer); }, nullptr);
    } else {
        spdlog::error("GameManager: no _Timer; ad pacing will not run");
    }
}

void GameManager::OnTimerUpdate(Timer& timer) {
    const float dt = timer.DeltaTime();
    RewardedVideoPacing().UpdateStatus(dt);
    AdMediation().UpdateBannerStatus(dt);
    PlayerDataManager::Instance().UpdateStaticInterDelta(dt);
    KeepStorage(dt);
}

void GameManager::KeepStorage(float dt) {
    // Summed as a double and cut to whole milliseconds only for the call, so fractions are not
    // lost: two steps of 0.0166 s give 16 and then 33, not 32.
    storageClockMs += static_cast<double>(dt) * 1000.0;
    PersistenceManager& persistence = PersistenceManager::Instance();
    persistence.StorageTick(static_cast<int64_t>(storageClockMs));
    if (std::optional<std::string> notice = persistence.TakeStorageNotice()) {
        UIManager::Instance().ShowToast(*notice);
    }
}

void GameManager::OnUserAction(Finger&) {
    PlayerDataManager::Instance().ResetStaticInterDelta();
}

void GameManager::StoreOfflineTimestamp() {
    CommonDataCollection::SetOfflineTimestamp(PlayerDataManager::Instance().TrustedNow());
}

void GameManager::OnApplicationPause(bool paused) {
    // The timestamp is written before the flush so that the flush can include it. Coming back
    // writes nothing and only reports the activity.
    if (paused) {
        StoreOfflineTimestamp();
        PersistenceManager::Instance().FlushStorage();
    } else {
        ActivityReport().ReportUserActiveEvent();
    }
}

void GameManager::OnApplicationQuit() {
    StoreOfflineTimestamp();
    PersistenceManager::Instance().FlushStorage();
}

void GameManager::Load(TemplateReader& reader) {
    reader.Bind("_Timer", _Timer);
}

}  // namespace bz
