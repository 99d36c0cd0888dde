/*
 * Stores named texts as sealed rows in a prefs store or as sealed files, under the MD5 of their
 * name. Public calls first make sure a store and password exist, then that the entry keys are
 * derived, and only then seal or open. The keys, a salt not yet stored and the open batch are
 * shared state: Write decides whether a change goes to the store at once or waits in the batch.
 * Entries that cannot be read can be moved aside with their raw text intact.
 */
#include "persistence/store/PersistenceManager.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "numbers/Clock.h"
#include "persistence/store/AESEncryptor.h"
#include "persistence/store/Base64Encryptor.h"
#include "persistence/store/EntryCipher.h"
#include "persistence/store/MD5Encryptor.h"
#include "persistence/store/ResilientPrefsStore.h"
#include "persistence/store/StorePassword.h"

namespace bz {
namespace {

// A write may take only part of the data or be interrupted by a signal, so the loop continues from
// where the last call stopped.
bool WriteAll(int fd, std::string_view content) {
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// The row holding the install's random salt, Base64.
constexpr std::string_view kSaltKey = "store-salt";

// The time is in milliseconds, so two tags made within the same one are equal; QuarantinePrefs
// checks for that.
std::string QuarantineTag() {
    return std::string(kQuarantineSuffix) + std::to_string(GetClock().UtcMilliseconds());
}

}  // namespace

// Writes a temporary file beside the target and renames it over the old one, so a reader finds
// either the old content or the new, never a part. The data is synced before the rename; otherwise
// a power cut could leave the new name on incomplete content.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::path temp = file;
    temp += ".tmp";
    // Truncating discards what an interrupted earlier save may have left in the temporary file.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        spdlog::error("save file: cannot create {}: {}", temp.string(), std::strerror(errno));
        return false;
    }
    bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
    // The close stands first in the expression so that the descriptor is released even when
    // writing failed.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        spdlog::error("save file: cannot write {}: {}", file.string(), std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself must reach the disk too.
    int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A directory that cannot be opened is not counted as a failure, since the new file is already
    // in place.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Replaces everything at once. The derived keys, the waiting salt and an open batch belong to the
// former store, so they are dropped; new keys are derived at first use.
void PersistenceManager::Configure(std::unique_ptr<IPrefsStore> store,
                                   std::filesystem::path dataDir, std::string password,
                                   std::vector<std::string> previous) {
    store_ = std::move(store);
    dataDir_ = std::move(dataDir);
    password_ = std::move(password);
    previous_ = std::move(previous);
    entryKeys_.clear();
    pendingSalt_.reset();
    batch_.clear();
    batchDepth_ = 0;
}

// These rows carry plain names instead of hashes and are not sealed, so the sealing pass must
// leave them alone.
bool PersistenceManager::IsInternalKey(std::string_view storeKey) {
    return storeKey == kSaltKey || storeKey == kWriteCountKey;
}

// The install's salt is made on first use; entries of older versions (AES-ECB under the bare
// password) are sealed anew then, all in one write, so from then on an unsealed row is foreign.
void PersistenceManager::EnsureEntryKeys() {
    if (!entryKeys_.empty()) {
        return;
    }
    std::optional<std::string> salt = store_->GetString(kSaltKey);
    std::optional<std::string> decoded;
    if (salt) {
        try {
            decoded = Base64Encryptor::Descrypt(*salt);
        } catch (const std::exception&) {
        }
        // A salt that is not Base64 and one of the wrong length are treated alike: both are
        // replaced, as if none had been stored.
        if (!decoded || decoded->size() != EntryCipher::kSaltSize) {
            // Without its salt no sealed entry opens; keep the game going on a fresh one.
            spdlog::error("persistence: the store's salt is damaged; sealed entries will not open");
            decoded.reset();
        }
    }
    const bool migrate = !decoded;
    if (migrate) {
        decoded = EntryCipher::RandomBytes(EntryCipher::kSaltSize);
    }
    // The current password's key must stay first, because sealing uses the front key. The keys of
    // previous passwords follow and serve only for opening.
    entryKeys_.push_back(EntryCipher::DeriveKey(password_, *decoded));
    for (const std::string& old : previous_) {
        entryKeys_.push_back(EntryCipher::DeriveKey(old, *decoded));
    }
    if (!migrate) {
        return;
    }
    // The salt travels in the same write as the rows sealed with it; rows stored without it could
    // not be opened after a restart.
    std::vector<PrefsWrite> writes{{std::string(kSaltKey), Base64Encryptor::Encrypt(*decoded)}};
    if (store_->Keys().empty()) {
        // A fresh store: the salt goes in with the first write, so reading writes nothing.
        pendingSalt_ = std::move(writes.front());
        return;
    }
    std::vector<const std::string*> candidates{&password_};
    for (const std::string& old : previous_) {
        candidates.push_back(&old);
    }
    int sealed = 0;
    for (const std::string& key : store_->Keys()) {
        // Rows put aside keep their raw text, so they are not converted.
        if (IsInternalKey(key) || key.find(kQuarantineSuffix) != std::string::npos) {
            continue;
        }
        std::optional<std::string> text = store_->GetString(key);
        if (!text || EntryCipher::IsSealed(*text)) {
            continue;
        }
        for (const std::string* pw : candidates) {
            try {
                // Decrypt throws for a password that does not fit, which moves the loop on to the
                // next. The row's own key is already the hash, the same text that SealEntry binds,
                // so later reads by name match.
                writes.push_back(
                    {key, EntryCipher::Seal(AESEncryptor::Decrypt(*text, *pw), entryKeys_.front(), key)});
                ++sealed;
                break;
            } catch (const std::invalid_argument&) {
                // Not this password; one that opens with none stays for the load to put aside.
            }
        }
    }
    if (!store_->Apply(writes)) {
        spdlog::error("persistence: cannot store the salt; entries stay as they are this session");
    } else if (sealed > 0) {
        spdlog::info("persistence: sealed {} entries of the older format", sealed);
    }
}

// The hash of the name is bound into the result, so the entry opens only under the same name.
std::string PersistenceManager::SealEntry(std::string_view name, std::string_view plain) {
    EnsureConfigured();
    EnsureEntryKeys();
    return EntryCipher::Seal(plain, entryKeys_.front(), HashedKey(name));
}

std::string PersistenceManager::OpenEntry(std::string_view name, std::string_view stored) {
    return OpenStoredRow(HashedKey(name), stored);
}

// Expects the hashed key, not the name. Throws std::invalid_argument for an unsealed text or when
// no key opens it.
std::string PersistenceManager::OpenStoredRow(std::string_view storeKey, std::string_view stored) {
    EnsureConfigured();
    EnsureEntryKeys();
    if (!EntryCipher::IsSealed(stored)) {
        throw std::invalid_argument("the entry is in the old unsealed format (not written here)");
    }
    // With one previous password there are two keys: a row sealed under the old one fails on the
    // first and opens on the second. Its next save uses the front key and so moves it to the
    // current password.
    for (const std::string& key : entryKeys_) {
        try {
            return EntryCipher::Open(stored, key, storeKey);
        } catch (const std::invalid_argument&) {
        }
    }
    throw std::invalid_argument("the entry fails its integrity check (damaged or forged)");
}

void PersistenceManager::ConfigureDefault(const std::filesystem::path& dataDir) {
    std::string password = LoadStorePassword();
    Configure(std::make_unique<ResilientPrefsStore>(dataDir / kPrefsFileName), dataDir,
              std::move(password), LoadPreviousStorePasswords());
}

// Null for other kinds of store, which makes the tick and the flush do nothing and leaves no
// notice to take.
ResilientPrefsStore* PersistenceManager::Resilient() {
    return dynamic_cast<ResilientPrefsStore*>(store_.get());
}

void PersistenceManager::StorageTick(int64_t nowMs) {
    if (ResilientPrefsStore* store = Resilient()) {
        store->Tick(nowMs);
    }
}

void PersistenceManager::FlushStorage() {
    if (ResilientPrefsStore* store = Resilient()) {
        store->FlushAndCheckpoint();
    }
}

std::optional<std::string> PersistenceManager::TakeStorageNotice() {
    ResilientPrefsStore* store = Resilient();
    return store ? store->TakeNotice() : std::nullopt;
}

// Lets the class work without Configure, on a store in memory. An empty password counts as not set
// and is loaded here.
void PersistenceManager::EnsureConfigured() {
    if (!store_) {
        spdlog::warn("persistence: no prefs store installed; player state lives in memory only");
        store_ = std::make_unique<MemoryPrefsStore>();
    }
    if (password_.empty()) {
        password_ = LoadStorePassword();
    }
}

IPrefsStore& PersistenceManager::Store() {
    EnsureConfigured();
    return *store_;
}

const std::string& PersistenceManager::Password() {
    EnsureConfigured();
    return password_;
}

std::string PersistenceManager::HashedKey(std::string_view key) const {
    return MD5Encryptor::Encrypt(key);
}

// The name is 32 hexadecimal digits plus ".save", so characters in the key cannot affect the path.
std::filesystem::path PersistenceManager::FilePath(std::string_view key) const {
    return dataDir_ / "Files" / (HashedKey(key) + ".save");
}

// Takes a hashed key and an already sealed value; no value means delete. A waiting salt joins the
// first write that has a value, since a delete leaves nothing that needs it.
bool PersistenceManager::Write(std::string key, std::optional<std::string> value) {
    if (pendingSalt_ && value) {
        PrefsWrite salt = std::move(*pendingSalt_);
        pendingSalt_.reset();
        if (batchDepth_ == 0) {
            const std::vector<PrefsWrite> both{std::move(salt), {std::move(key), std::move(value)}};
            return store_->Apply(both);
        }
        batch_.push_back(std::move(salt));
    }
    if (batchDepth_ > 0) {
        // Keeps one entry for each key, the latest: writing A, B and A again leaves B, then A.
        // GetPrefs can therefore take the first match.
        std::erase_if(batch_, [&key](const PrefsWrite& w) { return w.key == key; });
        batch_.push_back({std::move(key), std::move(value)});
        return true;
    }
    // Outside a batch the change goes straight to the store, and its result is returned.
    return value ? store_->SetString(key, *value) : store_->DeleteKey(key);
}

void PersistenceManager::BeginBatch() {
    ++batchDepth_;
}

bool PersistenceManager::CommitBatch() {
    // Batches nest: with a depth of 2 the inner commit only lowers it to 1 and returns true, and
    // the outer one writes. A commit without a begin also returns true and does nothing.
    if (batchDepth_ == 0 || --batchDepth_ > 0) {
        return true;
    }
    EnsureConfigured();
    // The queue is emptied before the store answers, so after a false result the writes are no
    // longer held here.
    std::vector<PrefsWrite> writes = std::move(batch_);
    batch_.clear();
    return writes.empty() || store_->Apply(writes);
}

bool PersistenceManager::SetPrefs(std::string_view key, std::string_view val) {
    EnsureConfigured();
    // Sealing happens before Write is entered, so a salt made on this first use is already waiting
    // when Write looks for it.
    return Write(HashedKey(key), SealEntry(key, val));
}

std::optional<std::string> PersistenceManager::GetPrefs(std::string_view key) {
    EnsureConfigured();
    // Must precede the read, because it may replace rows of the older format with sealed ones.
    EnsureEntryKeys();
    const std::string hashed = HashedKey(key);
    std::optional<std::string> stored;
    // A batch's own writes are read back before they land.
    auto it = std::find_if(batch_.begin(), batch_.end(),
                           [&hashed](const PrefsWrite& w) { return w.key == hashed; });
    if (it != batch_.end()) {
        // A delete waiting in the batch has no value, so the entry reads as absent even while the
        // store still holds it.
        stored = it->value;
    } else {
        stored = store_->GetString(hashed);
    }
    if (!stored) {
        return std::nullopt;
    }
    return OpenStoredRow(hashed, *stored);
}

void PersistenceManager::DeletePrefs(std::string_view key) {
    EnsureConfigured();
    Write(HashedKey(key), std::nullopt);
}

// Files do not take part in batches: the content reaches the disk during this call, whatever the
// batch depth.
bool PersistenceManager::SetFile(std::string_view key, std::string_view val) {
    EnsureConfigured();
    std::string sealed = SealEntry(key, val);
    // A file sealed under a salt the store never kept would not open at the next start.
    if (pendingSalt_) {
        if (!store_->SetString(pendingSalt_->key, *pendingSalt_->value)) {
            return false;
        }
        pendingSalt_.reset();
    }
    return WriteFileAtomically(FilePath(key), sealed);
}

// Returns none when the file cannot be opened for reading, and throws when its content does not
// decrypt.
std::optional<std::string> PersistenceManager::GetFile(std::string_view key) {
    EnsureConfigured();
    EnsureEntryKeys();
    std::ifstream in(FilePath(key), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Save files are not sealed at first start like the rows: one of an older version opens
    // as it was written, and is sealed by its next save.
    if (!EntryCipher::IsSealed(text.str())) {
        return AESEncryptor::Decrypt(text.str(), password_);
    }
    return OpenEntry(key, text.str());
}

// Removing a file that does not exist is harmless, and other errors are ignored.
void PersistenceManager::DeleteFile(std::string_view key) {
    std::error_code ec;
    std::filesystem::remove(FilePath(key), ec);
}

// Moves the stored text without decrypting it, so it also works for rows that do not open. It
// returns the new key, or none when there is no row or the store refuses the change.
std::optional<std::string> PersistenceManager::QuarantinePrefs(std::string_view key) {
    EnsureConfigured();
    std::string hashed = HashedKey(key);
    std::optional<std::string> raw = store_->GetString(hashed);
    if (!raw) {
        return std::nullopt;
    }
    std::string aside = hashed + QuarantineTag();
    // If the name is taken, for example by an entry put aside in the same millisecond, "-2" is
    // appended, then "-3", until a free one is found.
    for (int n = 2; store_->GetString(aside); ++n) {
        aside = hashed + QuarantineTag() + "-" + std::to_string(n);
    }
    // One transaction: the raw text is never in neither place.
    std::vector<PrefsWrite> writes{{aside, *raw}, {hashed, std::nullopt}};
    if (!store_->Apply(writes)) {
        return std::nullopt;
    }
    return aside;
}

// The new name is in the same directory, so the content is not copied or read. None means the file
// was missing or could not be renamed.
std::optional<std::filesystem::path> PersistenceManager::QuarantineFile(std::string_view key) {
    std::filesystem::path file = FilePath(key);
    std::filesystem::path aside = file;
    aside += QuarantineTag();
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        return std::nullopt;
    }
    return aside;
}

}  // namespace bz
