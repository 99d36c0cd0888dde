// Feeds arbitrary archives to the inspection a restore runs first: raw texts, and valid
// envelopes (format, size, checksum, compression) around an arbitrary content, so the
// content itself is reached. Bad archives must be refused with SaveArchiveError only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "persistence/store/PersistenceManager.h"
#include "persistence/savetool/SaveArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    bz::PersistenceManager::Instance().Configure(std::make_unique<bz::MemoryPrefsStore>(),
                                                 "/nonexistent",
                                                 "0123456789abcdef0123456789abcdef");
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        (void)bz::InspectSaveArchive(data[0] & 1 ? bz::WrapSaveArchive(text) : text);
    } catch (const bz::SaveArchiveError&) {
    }
    return 0;
}
