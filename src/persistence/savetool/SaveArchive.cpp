/*
 * Packs the stored player state into one JSON text and puts it back. Export parses each catalogued
 * collection out of the store, then compresses, Base64-encodes and hashes the combined JSON.
 * Inspect and import share DecodeArchive, which undoes those steps in reverse order and throws at
 * the first fault. Everything here works on store entries through PersistenceManager and not on
 * live collection instances, so a change that an instance still holds in its cache is exported
 * only if SaveCollectionInstances ran first.
 */
#include "persistence/savetool/SaveArchive.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <vector>

#include "numbers/JsonLimits.h"
#include "numbers/TimeUtils.h"
#include "persistence/store/Base64Encryptor.h"
#include "persistence/collections/BaseJsonCollection.h"
#include "persistence/state/CollectionCatalog.h"
#include "persistence/state/CommonDataKey.h"
#include "persistence/store/PersistenceManager.h"

namespace bz {
namespace {

// No real save comes near this; it only stops a hostile archive from exhausting memory.
constexpr uLong kMaxPlainSize = 64u << 20;

// Each byte becomes two lower-case digits, high half first: 0xA7 gives "a7", so the 32-byte digest
// is 64 characters. DecodeArchive compares this text exactly, so an archive with an upper-case
// digest is refused.
std::string Sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0F]);
    }
    return out;
}

std::string Compress(const std::string& plain) {
    // compressBound gives the worst case, so the buffer is large enough even for text that does
    // not shrink. compress2 then overwrites size with the length really written, and the resize
    // below cuts the unused tail.
    uLongf size = compressBound(plain.size());
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(plain.data()), plain.size(),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw SaveArchiveError("could not compress the save");
    }
    out.resize(size);
    return out;
}

std::string Decompress(const std::string& packed, uLong plainSize) {
    // plainSize comes from the archive itself, so it is compared with the limit before the buffer
    // of that size is allocated.
    if (plainSize > kMaxPlainSize) {
        throw SaveArchiveError("the archive claims an impossibly large save");
    }
    std::string out(plainSize, '\0');
    uLongf size = plainSize;
    // Data that expands to more than plainSize makes uncompress fail for lack of room; data that
    // expands to less returns Z_OK but leaves size smaller. Both tests together accept exactly the
    // declared length.
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                   reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK ||
        size != plainSize) {
        throw SaveArchiveError("the archive's data does not decompress");
    }
    return out;
}

}  // namespace

std::string ExportSaveArchive(SaveArchiveSecrets secrets) {
    PersistenceManager& pm = PersistenceManager::Instance();
    ordered_json all = ordered_json::object();
    for (const CollectionEntry& entry : AllCollections()) {
        std::optional<std::string> text;
        // One unreadable entry stops the whole export, unlike DumpSave, which notes the error and
        // goes on.
        try {
            text = pm.GetPrefs(entry.name);
            // A collection with no stored entry gets no member at all, and a later import takes
            // that absence as a removal.
            if (text) {
                all[std::string(entry.name)] = entry.parse(*text);
            }
        } catch (const std::exception& e) {
            throw SaveArchiveError("cannot export: " + std::string(entry.name) +
                                   " is unreadable (" + e.what() + "); run check");
        }
    }
    if (secrets == SaveArchiveSecrets::Leave) {
        // The login token is a credential: a backup a player can paste anywhere leaves it out.
        auto common = all.find(kBaseJsonCollectionName);
        // Erasing by key throws on a JSON value that is not an object, hence the type test; a
        // missing token is simply ignored. Only the copy in all changes, the store keeps its
        // token. Importing such an archive replaces the common data whole, so the token stored at
        // that time is not carried over.
        if (common != all.end() && common->is_object()) {
            common->erase(CommonDataKey::SessionToken);
        }
    }
    return WrapSaveArchive(all.dump());
}

std::string WrapSaveArchive(const std::string& plain) {
    std::string data = Base64Encryptor::Encrypt(Compress(plain));
    ordered_json archive = ordered_json::object();
    archive["format"] = kSaveArchiveFormat;
    // Readers of format 1 skip members they do not know, so the date needs no new format.
    archive["exported"] = TimeUtils::GetCurrentUTCSeconds();
    // This is the length before compression. The zlib stream does not state it, and Decompress
    // needs it to size its buffer.
    archive["size"] = plain.size();
    archive["data"] = data;
    // The hash covers the Base64 text and not the bytes behind it, so a reader can detect damage
    // before decoding anything.
    archive["sha256"] = Sha256Hex(data);
    return archive.dump(2) + "\n";
}

namespace {

// The collections of a valid archive by name; throws SaveArchiveError on any fault.
ordered_json DecodeArchive(const std::string& archiveText) {
    ordered_json archive;
    try {
        archive = ParseOrderedJsonLimited(archiveText, kDefaultJsonDepth, kMaxArchiveText);
    } catch (const JsonLimitError& e) {
        throw SaveArchiveError(std::string("this is not a save archive: ") + e.what());
    }
    // The order matters: contains is false for anything but an object, and each member is tested
    // for presence before operator[] touches it, because on this non-const value operator[] would
    // insert a null for a missing key. The unsigned test on size also refuses negative numbers.
    if (!archive.is_object() || !archive.contains("format") ||
        !archive["format"].is_number_integer() || !archive.contains("data") ||
        !archive["data"].is_string() || !archive.contains("sha256") ||
        !archive["sha256"].is_string() || !archive.contains("size") ||
        !archive["size"].is_number_unsigned()) {
        throw SaveArchiveError("this is not a save archive");
    }
    int64_t format = archive["format"].get<int64_t>();
    // The format is read as 64 bits, so a very large number is reported in the message as it
    // stands.
    if (format > kSaveArchiveFormat || format < 1) {
        throw SaveArchiveError("the archive has format " + std::to_string(format) +
                               "; this version reads formats up to " +
                               std::to_string(kSaveArchiveFormat) + ". Update the game first");
    }
    const std::string& data = archive["data"].get_ref<const std::string&>();
    // The checksum is compared before Base64 and zlib see the data, so ordinary damage gets this
    // clear message and not a decoding error.
    if (Sha256Hex(data) != archive["sha256"].get<std::string>()) {
        throw SaveArchiveError("the archive's checksum does not match: it is damaged");
    }
    std::string plain;
    try {
        // Only the Base64 failure is translated below. Decompress throws SaveArchiveError, a
        // runtime_error, which passes this handler with its own message.
        plain = Decompress(Base64Encryptor::Descrypt(data), archive["size"].get<uLong>());
    } catch (const std::invalid_argument&) {
        throw SaveArchiveError("the archive's data is not Base64");
    }
    ordered_json all;
    try {
        all = ParseOrderedJsonLimited(plain, kDefaultJsonDepth, kMaxPlainSize);
    } catch (const JsonLimitError& e) {
        throw SaveArchiveError(std::string("the archive's content is not readable: ") + e.what());
    }
    if (!all.is_object()) {
        throw SaveArchiveError("the archive's content is not a JSON object");
    }
    for (const auto& [name, content] : all.items()) {
        // Import walks the catalogue and not the archive, so without this test an unknown member
        // would be dropped without a word.
        if (FindCollection(name) == nullptr) {
            throw SaveArchiveError("the archive holds an unknown collection " + name);
        }
    }
    return all;
}

}  // namespace

SaveArchiveSummary InspectSaveArchive(const std::string& archiveText) {
    const ordered_json all = DecodeArchive(archiveText);
    // Every collection must read, as for a restore.
    for (const CollectionEntry& entry : AllCollections()) {
        auto it = all.find(std::string(entry.name));
        if (it == all.end()) {
            continue;
        }
        try {
            // The parsed result is thrown away; the call is made for its exception. The message
            // names the collection, as in the import.
            entry.parse(it->dump());
        } catch (const std::exception& e) {
            throw SaveArchiveError("the archive's " + std::string(entry.name) +
                                   " is not valid: " + e.what());
        }
    }
    SaveArchiveSummary summary;
    // Read once more for its envelope: DecodeArchive checked it already.
    const ordered_json archive = ParseOrderedJsonLimited(archiveText, kDefaultJsonDepth, kMaxArchiveText);
    if (archive.contains("exported") && archive["exported"].is_number_integer()) {
        summary.exportedAt = archive["exported"].get<int64_t>();
    }
    auto common = all.find(kBaseJsonCollectionName);
    if (common != all.end() && common->is_object()) {
        // A level that is missing or not an integer leaves playerLv at 0 and does not refuse the
        // archive.
        if (auto lv = common->find("PlayerLv"); lv != common->end() && lv->is_number_integer()) {
            summary.playerLv = lv->get<int32_t>();
        }
        if (auto coins = common->find("Coins"); coins != common->end()) {
            // A string is taken without its quotes, while any other JSON value is shown as its
            // text: the number 1500 becomes "1500".
            summary.coins = coins->is_string() ? coins->get<std::string>() : coins->dump();
        }
    }
    return summary;
}

void ImportSaveArchive(const std::string& archiveText) {
    const ordered_json all = DecodeArchive(archiveText);
    PersistenceManager& pm = PersistenceManager::Instance();
    // Writes are only collected in this loop. A collection that fails to parse throws before the
    // store has been touched.
    std::vector<PrefsWrite> writes;
    for (const CollectionEntry& entry : AllCollections()) {
        // The write starts without a value, which stands for removing the entry; it gets one only
        // if the archive holds the collection. Each catalogued collection therefore yields exactly
        // one write.
        PrefsWrite write{pm.HashedKey(entry.name), std::nullopt};
        auto it = all.find(std::string(entry.name));
        if (it != all.end()) {
            std::string canonical;
            try {
                // Parsing and dumping again stores the text in the collection's own form, whatever
                // spacing or layout the archive had.
                canonical = entry.parse(it->dump()).dump();
            } catch (const std::exception& e) {
                throw SaveArchiveError("the archive's " + std::string(entry.name) +
                                       " is not valid: " + e.what());
            }
            write.value = pm.SealEntry(entry.name, canonical);
        }
        writes.push_back(std::move(write));
    }
    // All writes go in with one call, so the store never holds a mix of old and restored
    // collections.
    if (!pm.Store().Apply(writes)) {
        throw SaveArchiveError("the store did not take the restore; nothing was changed");
    }
}

}  // namespace bz
