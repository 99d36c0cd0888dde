// Attribution: the SDK's set-up and start, the Google advertising id into the state store, and
// the one-time milestone events for the number of adverts seen.
#pragma once

#include <array>
#include <string>
#include <thread>

#include "numbers/Singleton.h"

namespace bz {

class IAttributionSdk;

// The deployment's tokens (secrets), from Config/AttributionConfig; the environment variable
// BZ_ADJUST_APP_TOKEN overrides the app token.
struct AttributionTokens final {
    static constexpr const char* ConfigPath = "Config/AttributionConfig";
    std::string appToken;
    // The events for 1, 5, 10, 15 and 20 adverts seen.
    std::array<std::string, 5> milestoneTokens;

    static AttributionTokens Load();
};

class AdjustHelper final : public Singleton<AdjustHelper> {
public:
    static constexpr std::array<int, 5> MilestoneCounts{1, 5, 10, 15, 20};

    // First in the start-up sequence: configure and start the SDK, ask for the Google
    // advertising id (stored under GAID when it arrives, on the main thread).
    void Init();
    // count = WatchVideoCount + WatchInterCount; a milestone count sends its event once.
    void CheckAdjustEventsByWatchCount(int count);
    void EventTrace(const std::string& eventToken, bool deduplicate);

    const AttributionTokens& Tokens() const { return tokens; }
    // Not owned; nullptr puts the desktop SDK back.
    static void SetSdk(IAttributionSdk* sdk);
    static IAttributionSdk& Sdk();

private:
    friend class Singleton<AdjustHelper>;
    AdjustHelper();

    AttributionTokens tokens;
    std::thread::id mainThread;
};

}  // namespace bz
