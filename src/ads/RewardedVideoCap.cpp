/*
 * Limits the paid videos of a placement by comparing a stored count with a cap. Allows is asked
 * before a video and Count records one after it paid; both rely on CountThisHour, which reads a
 * count from another hour as zero, so no timer has to clear it. Caps come from the server's
 * configuration first, then from a shipped JSON file that is read once and cached.
 */
#include "ads/RewardedVideoCap.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/Assets.h"
#include "numbers/TimeUtils.h"
#include "persistence/state/AdsDataCollection.h"
#include "persistence/state/RemoteConfigHolder.h"

namespace bz {
namespace {

struct Defaults {
    int32_t all = 0;
    std::map<std::string, int32_t, std::less<>> byPlacement;
};

std::optional<Defaults> defaults;

const Defaults& ShippedDefaults() {
    if (defaults) {
        return *defaults;
    }
    // Filled before the file is read, so a failure is cached too: the error is logged once and the
    // caps stay at zero until ReloadDefaults.
    defaults.emplace();
    const auto text = Assets::ReadText(RewardedVideoCap::ConfigPath, ".json");
    // With exceptions turned off, malformed text yields a value that is not an object and takes
    // the same path as a missing file.
    const nlohmann::json doc = text ? nlohmann::json::parse(*text, nullptr, false) : nullptr;
    const nlohmann::json* caps = nullptr;
    if (doc.is_object()) {
        if (auto it = doc.find("VideoHourlyCap"); it != doc.end() && it->is_object()) {
            caps = &*it;
        }
    }
    if (!caps) {
        spdlog::error("ads: {}.json has no VideoHourlyCap object; rewarded videos uncapped",
                      RewardedVideoCap::ConfigPath);
        return *defaults;
    }
    for (const auto& [key, value] : caps->items()) {
        if (!value.is_number_integer()) {
            spdlog::error("ads: hourly cap {} is not a whole number, skipped", key);
            continue;
        }
        // Applies to placements without an entry of their own. If the key is absent, the value
        // stays 0 and those placements have no cap.
        if (key == "Default") {
            defaults->all = value.get<int32_t>();
        } else {
            defaults->byPlacement[key] = value.get<int32_t>();
        }
    }
    return *defaults;
}

// Whole hours since the epoch: second 7199 is in hour 1, second 7200 in hour 2. Counts therefore
// start afresh when the hour turns, not sixty minutes after the first video.
int32_t CurrentHour() {
    return static_cast<int32_t>(TimeUtils::GetCurrentUTCSeconds() / 3600);
}

}  // namespace

std::string RewardedVideoCap::CountKey(std::string_view placement) {
    return "HourlyCount:" + std::string(placement);
}

std::string RewardedVideoCap::HourKey(std::string_view placement) {
    return "HourlyHour:" + std::string(placement);
}

void RewardedVideoCap::ReloadDefaults() {
    defaults.reset();
}

// The server's Default goes before a shipped entry for the very placement: with a server Default
// of 5 and a shipped 3, the cap is 5.
int32_t RewardedVideoCap::CapOf(const std::string& placement) {
    const VideoConfig& server = RemoteConfigHolder::Instance().GetVideoConfig();
    if (server.HourlyCap) {
        if (auto it = server.HourlyCap->find(placement); it != server.HourlyCap->end()) {
            return it->second;
        }
        if (auto it = server.HourlyCap->find("Default"); it != server.HourlyCap->end()) {
            return it->second;
        }
    }
    const Defaults& shipped = ShippedDefaults();
    if (auto it = shipped.byPlacement.find(placement); it != shipped.byPlacement.end()) {
        return it->second;
    }
    return shipped.all;
}

int32_t RewardedVideoCap::CountThisHour(const std::string& placement) {
    AdsDataCollection& data = AdsDataCollection::Instance();
    // The fallback -1 means no hour was stored and never equals a current hour.
    if (data.GetIfContains(HourKey(placement), -1) != CurrentHour()) {
        return 0;
    }
    return data.GetIfContains(CountKey(placement), 0);
}

bool RewardedVideoCap::Allows(const std::string& placement) {
    const int32_t cap = CapOf(placement);
    // With a cap of 3, counts 0, 1 and 2 pass and 3 is refused.
    return cap <= 0 || CountThisHour(placement) < cap;
}

void RewardedVideoCap::Count(const std::string& placement) {
    AdsDataCollection& data = AdsDataCollection::Instance();
    // The count must be read before the hour is written. With hour 5 and count 3 stored, a video
    // in hour 6 gives 0 + 1 = 1; written the other way round, the old 3 would pass as current and
    // give 4.
    const int32_t count = CountThisHour(placement) + 1;
    data.Set(HourKey(placement), CurrentHour());
    data.Set(CountKey(placement), count);
}

}  // namespace bz
