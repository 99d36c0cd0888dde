// The one object that lives for the whole run: device set-up, outside services, the loading
// window, the login, the repeating timer that drives ad pacing, and the offline timestamp.
#pragma once

#include "engine/MonoSingleton.h"
#include "engine/Signal.h"

namespace bz {

class TimerComponent;
class Timer;
struct Finger;

class GameManager final : public MonoSingleton<GameManager> {
public:
    // Ad placements issued by the mediation service for this game.
    static constexpr const char* VideoPlacementId = "b1f6c2a9d3e7a0";
    static constexpr const char* InterstitialPlacementId = "b1f6c2a9d3e7a1";
    static constexpr const char* BannerPlacementId = "b1f6c2a9d3e7a2";

    // Scene setting: repeats for ever (repeat count 0 or less).
    TimerComponent* _Timer = nullptr;

    void InitSDK();
    void InitGameData();
    void OnTimerUpdate(Timer& timer);
    void OnUserAction(Finger& finger);

    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void Load(TemplateReader& reader) override;
    std::string TypeName() const override { return "GameManager"; }

private:
    static void StoreOfflineTimestamp();

    Subscription fingerDown;
};

}  // namespace bz
