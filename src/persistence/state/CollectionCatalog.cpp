/*
 * Ties each collection's store name to the function that checks and normalises its text, so tools
 * can handle any collection without knowing its class. The lookups search this one table. Saving
 * and resetting the live instances name each class by hand, so a new collection needs a row in the
 * table and a line in both functions.
 */
#include "persistence/state/CollectionCatalog.h"

#include <array>

#include "numbers/JsonLimits.h"
#include "persistence/state/AdjustDataCollection.h"
#include "persistence/state/AdsDataCollection.h"
#include "persistence/state/BuildingDataCollection.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/state/LevelUpDataCollection.h"
#include "persistence/store/MD5Encryptor.h"
#include "persistence/state/MergeCountDataCollection.h"
#include "persistence/state/MergeDataCollection.h"

namespace bz {
namespace {

template <class TCollection>
ordered_json ParseAs(const std::string& text) {
    // The text goes through the collection's own types and back, so the result is the form the
    // collection itself would write. ParseContent throws on text it cannot read.
    return ParseOrderedJsonLimited(TCollection::WriteContent(TCollection::ParseContent(text)));
}

ordered_json ParseCommon(const std::string& text) {
    return ParseJsonCollectionText(text);
}

// Export fills an ordered object in this sequence, so the order here is the order of the members
// in an archive. The names also lead to the store keys: renaming one would leave the entry saved
// under the old name unfound.
const std::array<CollectionEntry, 7> kCollections{{
    {kBaseJsonCollectionName, &ParseCommon},
    {"MergeDataCollection", &ParseAs<MergeDataCollection>},
    {"MergeCountDataCollection", &ParseAs<MergeCountDataCollection>},
    {"LevelUpDataCollection", &ParseAs<LevelUpDataCollection>},
    {"BuildingDataCollection", &ParseAs<BuildingDataCollection>},
    {"AdsDataCollection", &ParseAs<AdsDataCollection>},
    {"AdjustDataCollection", &ParseAs<AdjustDataCollection>},
}};

}  // namespace

std::span<const CollectionEntry> AllCollections() {
    return kCollections;
}

const CollectionEntry* FindCollection(std::string_view name) {
    for (const CollectionEntry& entry : kCollections) {
        if (entry.name == name) {
            // The pointer leads into the constant table, so callers may keep it and must not free
            // it.
            return &entry;
        }
    }
    return nullptr;
}

const CollectionEntry* FindCollectionByStoreKey(std::string_view storeKey) {
    for (const CollectionEntry& entry : kCollections) {
        // A hash cannot be turned back into a name, so each known name is hashed and compared. The
        // comparison is exact, including the case of the hex digits.
        if (MD5Encryptor::Encrypt(entry.name) == storeKey) {
            return &entry;
        }
    }
    return nullptr;
}

void SaveCollectionInstances() {
    Singleton<CommonDataStore>::Instance().Save();
    MergeDataCollection::Instance().Save();
    MergeCountDataCollection::Instance().Save();
    LevelUpDataCollection::Instance().Save();
    BuildingDataCollection::Instance().Save();
    AdsDataCollection::Instance().Save();
    AdjustDataCollection::Instance().Save();
}

void ResetCollectionInstances() {
    Singleton<CommonDataStore>::DestroyInstance();
    MergeDataCollection::DestroyInstance();
    MergeCountDataCollection::DestroyInstance();
    LevelUpDataCollection::DestroyInstance();
    BuildingDataCollection::DestroyInstance();
    AdsDataCollection::DestroyInstance();
    AdjustDataCollection::DestroyInstance();
}

}  // namespace bz
