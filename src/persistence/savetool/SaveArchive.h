// One portable backup text of the whole player state, and its restore.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace bz {

// The archive layout this build writes; it reads this one and every older one.
inline constexpr int kSaveArchiveFormat = 1;
// The largest archive text read at all; readers check a file's size against it first.
inline constexpr size_t kMaxArchiveText = 96u << 20;

// A refused export or import; the message is meant for the player or the tester as is.
class SaveArchiveError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A JSON text: {"format":1,"data":Base64 of the zlib-compressed JSON of every collection,
// "sha256":hex digest of the data text}. Throws SaveArchiveError when a stored entry is
// unreadable (an archive never leaves a collection out silently).
// Leave: without the login token, for backups that travel through the clipboard and files.
enum class SaveArchiveSecrets { Keep, Leave };
std::string ExportSaveArchive(SaveArchiveSecrets secrets = SaveArchiveSecrets::Keep);

// The archive around an already collected JSON text of every collection (what export writes).
std::string WrapSaveArchive(const std::string& plain);

// What a player is shown before a restore replaces their game.
struct SaveArchiveSummary final {
    int32_t playerLv = 0;
    std::string coins;       // the stored coin text, e.g. "12.3M"
    int64_t exportedAt = 0;  // UTC seconds; 0 for an archive that does not say
};

// Runs every check of ImportSaveArchive without changing anything; throws SaveArchiveError.
SaveArchiveSummary InspectSaveArchive(const std::string& archiveText);

// Checks the whole archive first (format, checksum, every collection parses), then replaces
// every collection in one store transaction; collections absent from the archive are
// removed. On any refusal nothing is changed. Live collection instances keep their old cache:
// call ResetCollectionInstances (or restart) afterwards.
void ImportSaveArchive(const std::string& archiveText);

}  // namespace bz
