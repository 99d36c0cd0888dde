// Every building's record, by building id in decimal.
#pragma once

#include <cstdint>
#include <string>

#include "numbers/Singleton.h"
#include "persistence/collections/BaseDictCollection.h"
#include "persistence/state/Records.h"

namespace bz {

// Keeps a persisted dictionary of BuildingData records behind a singleton. ForceSaved is true, so
// each change first writes back the content held so far; the newest change itself stays in the
// cache until a later write.
class BuildingDataCollection final : public BaseDictCollection<BuildingData, Storage::PLAYER_PREFS>,
                                     public Singleton<BuildingDataCollection> {
public:
    bool ForceSaved() const override { return true; }
    float CacheInterval() const override { return 10.0f; }

private:
    friend class Singleton<BuildingDataCollection>;
    BuildingDataCollection() : BaseDictCollection("BuildingDataCollection") {}
};

}  // namespace bz
