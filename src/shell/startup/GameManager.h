// The one object that lives for the whole run: device set-up, outside services, the loading
// window, the login, the repeating timer that drives ad pacing, and the offline timestamp.
#pragma once

#include <string>

#include "engine/MonoSingleton.h"
#include "engine/Signal.h"

namespace bz {

class TimerComponent;
class Timer;
struct Finger;

// The ad placements the mediation service issued for this game: deployment settings, kept in
// the shipped Config/CommonConfig.json.
struct AdPlacementIds final {
    std::string video;
    std::string interstitial;
    std::string banner;
};

class GameManager final : public MonoSingleton<GameManager> {
public:
    static constexpr const char* CommonConfigPath = "Config/CommonConfig";

    // Read from the common configuration; a missing file or member is logged and left empty
    // (that placement then starts with an empty id).
    static AdPlacementIds LoadAdPlacementIds();

    // Scene setting: repeats for ever (repeat count 0 or less).
    TimerComponent* _Timer = nullptr;

    void InitSDK();
    // The placements InitSDK started.
    const AdPlacementIds& AdPlacements() const { return adPlacements; }
    void InitGameData();
    void OnTimerUpdate(Timer& timer);
    void OnUserAction(Finger& finger);

    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void Load(TemplateReader& reader) override;

private:
    void KeepStorage(float dt);
    static void StoreOfflineTimestamp();

    Subscription fingerDown;
    AdPlacementIds adPlacements;
    // Timer time of the session, pacing the storage's retries and backups.
    double storageClockMs = 0;
};

}  // namespace bz
