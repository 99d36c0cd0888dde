// Every collection of the player state, by store name, for the tools and the save archive.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "persistence/store/JsonValues.h"

namespace bz {

struct CollectionEntry final {
    std::string_view name;
    // Reads a decrypted stored text as the collection's content and returns its stored JSON
    // form; throws when the text is not valid for the collection.
    ordered_json (*parse)(const std::string& text);
};

// The common data first, then the six named collections.
std::span<const CollectionEntry> AllCollections();
const CollectionEntry* FindCollection(std::string_view name);
// The collection whose store key (the hashed name) this is.
const CollectionEntry* FindCollectionByStoreKey(std::string_view storeKey);

// Drops every collection instance so the next use reloads from the store: for tests, and after
// the whole store was replaced underneath (an archive import). References taken earlier dangle.
void ResetCollectionInstances();

// Writes every collection to the store now, so an export sees what the game holds.
void SaveCollectionInstances();

}  // namespace bz
