/*
 * Paces interstitials with a stored count per placement: at a limit of 3, successive calls store
 * 1, 2, 0 and return false, false, true. A limit of 1 or less returns true every time.
 */
#include "persistence/state/AdsDataCollection.h"

#include "persistence/state/RemoteConfigHolder.h"

namespace bz {

bool AdsDataCollection::CheckPoint(const std::string& adUnitId, int32_t limit) {
    int32_t count = GetIfContains(adUnitId, 0);
    const InterstitialConfig& config = RemoteConfigHolder::Instance().GetInterstitialConfig();
    if (config.IntervalTest) {
        if (auto it = config.IntervalTest->find(adUnitId); it != config.IntervalTest->end()) {
            limit = it->second;
        }
    }
    count = count + 1;
    Set(adUnitId, count < limit ? count : 0);
    return count >= limit;
}

}  // namespace bz
