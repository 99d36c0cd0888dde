// How many times each animal was bought, by animal id in decimal.
#pragma once

#include <cstdint>
#include <string>

#include "numbers/Singleton.h"
#include "persistence/collections/BaseDictCollection.h"
#include "persistence/state/Records.h"

namespace bz {

class MergeCountDataCollection final : public BaseDictCollection<int32_t, Storage::PLAYER_PREFS>,
                                       public Singleton<MergeCountDataCollection> {
public:
    bool ForceSaved() const override { return true; }
    float CacheInterval() const override { return 10.0f; }

private:
    friend class Singleton<MergeCountDataCollection>;
    MergeCountDataCollection() : BaseDictCollection("MergeCountDataCollection") {}
};

}  // namespace bz
