// Attribution events already sent, by event token (the value is the token again).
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
