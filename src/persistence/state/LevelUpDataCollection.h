// Upgrade level of each upgrade item, by item id in decimal.
#pragma once

#include <cstdint>
#include <string>

#include "numbers/Singleton.h"
#include "persistence/collections/BaseDictCollection.h"
#include "persistence/state/Records.h"

namespace bz {

class LevelUpDataCollection final : public BaseDictCollection<int32_t, Storage::PLAYER_PREFS>,
                                    public Singleton<LevelUpDataCollection> {
public:
    bool ForceSaved() const override { return true; }
    float CacheInterval() const override { return 10.0f; }

private:
    friend class Singleton<LevelUpDataCollection>;
    LevelUpDataCollection() : BaseDictCollection("LevelUpDataCollection") {}
};

}  // namespace bz
