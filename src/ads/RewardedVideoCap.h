// How many rewarded videos a placement may pay for in one clock hour. Without a cap a player
// who keeps watching gets the free board animal and every other video reward without end.
// The counts live beside the interstitial checkpoints in AdsDataCollection.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace bz {

class RewardedVideoCap final {
public:
    RewardedVideoCap() = delete;
    static constexpr const char* ConfigPath = "Config/AdPacingConfig";

    // The cap of a placement: the server's VideoConfig.HourlyCap entry, else the shipped
    // default of Config/AdPacingConfig. 0 or less: no cap.
    static int32_t CapOf(const std::string& placement);
    // True while the placement has paid fewer videos than its cap this hour.
    static bool Allows(const std::string& placement);
    // A video of the placement paid out.
    static void Count(const std::string& placement);
    // Paid this hour.
    static int32_t CountThisHour(const std::string& placement);

    // Keys in AdsDataCollection (the interstitial counters use the bare placement names).
    static std::string CountKey(std::string_view placement);
    static std::string HourKey(std::string_view placement);
    // Forgets the shipped defaults so they are read again (tests).
    static void ReloadDefaults();
};

}  // namespace bz
