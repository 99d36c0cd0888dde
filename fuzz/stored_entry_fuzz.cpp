// Feeds arbitrary stored rows to the load of every collection: raw rows (damaged, forged,
// foreign) and rows sealed with the install's own key (hostile plain text that passes the
// integrity check). A row must load or be put aside, never crash the game.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "persistence/state/CollectionCatalog.h"
#include "persistence/store/PersistenceManager.h"
#include "persistence/savetool/SaveInspector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    bz::PersistenceManager& pm = bz::PersistenceManager::Instance();
    pm.Configure(std::make_unique<bz::MemoryPrefsStore>(), "/nonexistent",
                 "0123456789abcdef0123456789abcdef");
    auto collections = bz::AllCollections();
    const bz::CollectionEntry& entry = collections[(data[0] & 0x7F) % collections.size()];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool sealed = (data[0] & 0x80) != 0;
    pm.Store().SetString(pm.HashedKey(entry.name), sealed ? pm.SealEntry(entry.name, text) : text);
    bz::ResetCollectionInstances();
    try {
        (void)bz::CheckSave();
        (void)bz::DumpSave();
        std::optional<std::string> plain = pm.GetPrefs(entry.name);
        if (plain) {
            (void)entry.parse(*plain);
        }
    } catch (const std::exception&) {
    }
    bz::ResetCollectionInstances();
    return 0;
}
