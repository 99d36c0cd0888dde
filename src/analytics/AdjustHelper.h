// Attribution: the SDK's set-up and start, the Google advertising id into the state store, and
// the one-time milestone events for the number of adverts seen.
#pragma once

#include <array>
#include <string>
#include <thread>

#include "numbers/Singleton.h"

namespace bz {

class IAttributionSdk;

// The deployment's tokens (secrets), from Config/AttributionConfig; the environment overrides
// them: BZ_ADJUST_APP_TOKEN, and BZ_ADJUST_MILESTONE_TOKEN_1 (_5, _10, _15, _20) for the
// milestones.
struct AttributionTokens final {
    static constexpr const char* ConfigPath = "Config/AttributionConfig";
    static constexpr const char* MilestoneEnvPrefix = "BZ_ADJUST_MILESTONE_TOKEN_";
    std::string appToken;
    // The events for 1, 5, 10, 15 and 20 adverts seen.
    std::array<std::string, 5> milestoneTokens;

    static AttributionTokens Load();
};

class AdjustHelper final : public Singleton<AdjustHelper> {
public:
    static constexpr std::array<int, 5> MilestoneCounts{1, 5, 10, 15, 20};
    // What logs, the event file and the sent-events collection call a milestone: its tokens
    // are secrets and are handed to the SDK only.
    static std::string MilestoneName(int count);

    // First in the start-up sequence: configure and start the SDK, ask for the Google
    // advertising id (stored under GAID when it arrives, on the main thread).
    void Init();
    // count = WatchVideoCount + WatchInterCount; a milestone count sends its event once.
    void CheckAdjustEventsByWatchCount(int count);
    // Events are remembered by name; a token the deployment settings do not name is not sent.
    void EventTrace(const std::string& eventToken, bool deduplicate);

    const AttributionTokens& Tokens() const { return tokens; }
    // Not owned; nullptr puts the desktop SDK back.
    static void SetSdk(IAttributionSdk* sdk);
    static IAttributionSdk& Sdk();

private:
    friend class Singleton<AdjustHelper>;
    AdjustHelper();
    // The name of a milestone token; empty for a token that is none.
    std::string NameOf(const std::string& eventToken) const;

    AttributionTokens tokens;
    std::thread::id mainThread;
};

}  // namespace bz
