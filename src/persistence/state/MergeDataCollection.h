// The merge board: the twelve pits in board order.
#pragma once

#include <cstdint>
#include <string>

#include "numbers/Singleton.h"
#include "persistence/collections/BaseListCollection.h"
#include "persistence/state/Records.h"

namespace bz {

class MergeDataCollection final : public BaseListCollection<MergePitData, Storage::PLAYER_PREFS>,
                                  public Singleton<MergeDataCollection> {
public:
    bool ForceSaved() const override { return true; }
    float CacheInterval() const override { return 10.0f; }

private:
    // The constructor is private, so the Singleton base needs this friendship to create the one
    // instance.
    friend class Singleton<MergeDataCollection>;
    // The text names this collection to its base; keep it distinct from the names other
    // collections pass.
    MergeDataCollection() : BaseListCollection("MergeDataCollection") {}
};

}  // namespace bz
