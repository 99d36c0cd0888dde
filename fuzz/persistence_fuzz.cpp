// Feeds arbitrary decrypted texts to every collection's deserialiser and the loose conversion.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "persistence/collections/BaseJsonCollection.h"
#include "persistence/state/CollectionCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    auto collections = bz::AllCollections();
    // The first byte picks the collection and the rest is its text; with 10 collections, a byte of
    // 23 picks index 3.
    const bz::CollectionEntry& entry = collections[data[0] % collections.size()];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        // A text the collection does not accept raises an exception, which the outer catch takes
        // as a normal refusal.
        bz::ordered_json content = entry.parse(text);
        // What was accepted must read back the same after a save.
        if (entry.parse(content.dump()).dump() != content.dump()) {
            __builtin_trap();
        }
        if (content.is_object() && entry.name == bz::kBaseJsonCollectionName) {
            for (const auto& [key, value] : content.items()) {
                // The inner try keeps a failed conversion local: it ends the work on this value,
                // and the loop goes on with the next key instead of leaving the whole input.
                try {
                    (void)bz::ConvertLooseValue<bool>(value);
                    (void)bz::ConvertLooseValue<int32_t>(value);
                    (void)bz::ConvertLooseValue<int64_t>(value);
                    (void)bz::ConvertLooseValue<std::optional<std::string>>(value);
                } catch (const std::exception&) {
                }
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
