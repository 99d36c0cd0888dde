// Per-placement interstitial counters, and the checkpoint that paces interstitials.
#pragma once

#include <cstdint>
#include <string>

#include "numbers/Singleton.h"
#include "persistence/collections/BaseDictCollection.h"
#include "persistence/state/Records.h"

namespace bz {

class AdsDataCollection final : public BaseDictCollection<int32_t, Storage::PLAYER_PREFS>,
                                public Singleton<AdsDataCollection> {
public:
    bool ForceSaved() const override { return false; }
    float CacheInterval() const override { return 3.0f; }

    // Counts one arrival at the placement; true on every limit-th arrival. The server's
    // IntervalTest entry for the placement, when there is one, replaces the limit.
    bool CheckPoint(const std::string& adUnitId, int32_t limit);

private:
    friend class Singleton<AdsDataCollection>;
    AdsDataCollection() : BaseDictCollection("AdsDataCollection") {}
};

}  // namespace bz
