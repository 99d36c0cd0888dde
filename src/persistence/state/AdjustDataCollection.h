// Attribution events already sent, by the game's name of the event (the value is the name
// again). Event tokens are secrets and are never stored.
#pragma once

#include <cstdint>
#include <string>

#include "numbers/Singleton.h"
#include "persistence/collections/BaseDictCollection.h"
#include "persistence/state/Records.h"

namespace bz {

class AdjustDataCollection final : public BaseDictCollection<std::string, Storage::PLAYER_PREFS>,
                                   public Singleton<AdjustDataCollection> {
public:
    bool ForceSaved() const override { return false; }
    float CacheInterval() const override { return 10.0f; }

private:
    friend class Singleton<AdjustDataCollection>;
    AdjustDataCollection() : BaseDictCollection("AdjustDataCollection") {}
};

}  // namespace bz
