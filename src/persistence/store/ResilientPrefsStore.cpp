/*
 * Answers reads from rows_ and makes each change there first, then writes it through to the SQLite
 * file, or queues its key in pending_ while the file is closed, refusing or behind. Tick does the
 * later work: it reopens or rewrites after a growing wait and makes backups once nothing waits. A
 * write count is stored together with each write, and at start it shows whether the newest backup
 * is ahead of the file. A damaged file is moved aside and rebuilt from backup, salvaged rows and
 * memory, later sources winning.
 */
#include "persistence/store/ResilientPrefsStore.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "numbers/Clock.h"

namespace bz {
namespace {

std::string DateOf(int64_t utcMs) {
    std::time_t seconds = static_cast<std::time_t>(utcMs / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // The format takes 20 characters and the terminator for a four-digit year, so 32 is enough.
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC", &utc);
    return buf;
}

// Appends to the whole name and keeps the extension: prefs.sqlite with .lock gives
// prefs.sqlite.lock in the same folder.
std::filesystem::path Sibling(const std::filesystem::path& file, std::string_view suffix) {
    std::filesystem::path p = file;
    p += suffix;
    return p;
}

// Reads a backup copy whole; none when it is missing or damaged anywhere.
std::optional<PrefsRows> ReadBackup(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        return std::nullopt;
    }
    try {
        SqlitePrefsStore copy(file, SqliteOpenMode::ReadOnly);
        PrefsRows rows;
        // Either failure drops the rows already read, so a caller gets a complete backup or
        // nothing.
        if (!copy.QuickCheck() || !copy.ReadRows(rows)) {
            spdlog::warn("prefs store: backup {} is damaged; not used", file.string());
            return std::nullopt;
        }
        return rows;
    } catch (const std::exception& e) {
        spdlog::warn("prefs store: backup {} unreadable: {}", file.string(), e.what());
        return std::nullopt;
    }
}

// Removes the write count from rows read off a file and returns it (0 when absent).
int64_t TakeWriteCount(PrefsRows& rows) {
    // The row must leave the map here: whatever stays in rows_ shows up in Keys() and is treated
    // as a collection's row.
    auto it = rows.find(kWriteCountKey);
    if (it == rows.end()) {
        return 0;
    }
    int64_t count = 0;
    try {
        // Text that is no number throws and leaves count at 0, which makes the file look older
        // than any backup with a real count.
        count = std::stoll(it->second);
    } catch (const std::exception&) {
    }
    rows.erase(it);
    return count;
}

// The write count of a backup copy without reading all of it.
int64_t WriteCountOf(const std::filesystem::path& file) {
    // Anything that fails counts as 0, so an unreadable backup never appears to be ahead of the
    // file.
    try {
        SqlitePrefsStore copy(file, SqliteOpenMode::ReadOnly);
        return std::stoll(copy.GetString(kWriteCountKey).value_or("0"));
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

// Probes the lock the running game holds. The file is opened without O_CREAT, so a store that
// never had a lock file reads as free and the probe leaves nothing behind.
bool StoreIsInUse(const std::filesystem::path& file) {
    int fd = ::open(Sibling(file, ".lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // A shared lock is refused while the game has its exclusive one, yet two probes at once do not
    // block each other. LOCK_NB makes the call return at once instead of waiting for the game to
    // end.
    const bool busy = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return busy;
}

ResilientPrefsStore::ResilientPrefsStore(std::filesystem::path file, ResilientStoreOptions options)
    : path_(std::move(file)), options_(options) {
    std::error_code ec;
    if (path_.has_parent_path()) {
        std::filesystem::create_directories(path_.parent_path(), ec);
    }
    // Held for the whole session, so the save tool knows not to write under the game.
    lockFd_ = ::open(Sibling(path_, ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock that is already taken only gives a warning; the store opens all the same.
    if (lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        spdlog::warn("prefs store: {} is in use by another program", path_.string());
    }
    OpenAtStart();
}

ResilientPrefsStore::~ResilientPrefsStore() {
    // Flushed before the lock is released, so another program does not see the store as free while
    // the last writes are still going in.
    FlushAndCheckpoint();
    if (lockFd_ >= 0) {
        ::close(lockFd_);
    }
}

void ResilientPrefsStore::OpenAtStart() {
    try {
        file_ = std::make_unique<SqlitePrefsStore>(path_, SqliteOpenMode::Strict);
    } catch (const PrefsStoreError& e) {
        // Only damage leads to a rebuild. Other failures, such as a full disk or a folder without
        // write access, say nothing against the file's content, so it stays where it is.
        if (IsCorruptionCode(e.Code())) {
            spdlog::error("prefs store: {}", e.what());
            Recover("the file is not a readable database", {});
            return;
        }
        spdlog::error("prefs store: {}; playing on a copy in memory", e.what());
        // A folder that can be read but not written still holds the player's progress.
        bool read = false;
        try {
            SqlitePrefsStore readOnly(path_, SqliteOpenMode::ReadOnly);
            // Rows from a read that stopped halfway are cleared below, so the session starts with
            // the whole content or with none.
            read = readOnly.ReadRows(rows_);
            writeCount_ = TakeWriteCount(rows_);
        } catch (const std::exception&) {
        }
        if (!read) {
            rows_.clear();
        }
        // No tick has come yet, so the wait is counted from 0: with the default options the first
        // retry is due at 2000 on the Tick clock.
        Failed(e.Code(), 0);
        return;
    }
    PrefsRows salvaged;
    // Rows read before an error stay in salvaged and go to Recover. The structural check comes
    // second, because a file can give up all its rows and still be damaged.
    if (!file_->ReadRows(salvaged) || !file_->QuickCheck()) {
        Recover("part of the file is damaged", std::move(salvaged));
        return;
    }
    rows_ = std::move(salvaged);
    writeCount_ = TakeWriteCount(rows_);
    CatchUpFromBackup();
}

void ResilientPrefsStore::CatchUpFromBackup() {
    const std::vector<std::filesystem::path> backups = BackupFiles();
    // A backup is a copy of the file, so its count is normally equal or lower. File 40 and backup
    // 55 means that 15 writes are gone from the file; file 55 and backup 55 returns here.
    if (backups.empty() || WriteCountOf(backups.front()) <= writeCount_) {
        return;
    }
    std::optional<PrefsRows> rows = ReadBackup(backups.front());
    // A newer backup that does not read whole is ignored, and the file's own rows stay in use.
    if (!rows) {
        return;
    }
    const int64_t count = TakeWriteCount(*rows);
    spdlog::error(
        "prefs store: {} holds {} writes, its backup {}: the log of the last session was lost; "
        "taking the backup",
        path_.string(), writeCount_, count);
    // Every row of the file is older than the backup, so the backup is the whole newer state.
    rows_ = std::move(*rows);
    // Continues from the backup's count: after 55 the flush below stores 56, so the next start
    // does not take the same backup again.
    writeCount_ = count;
    pending_.clear();
    for (const auto& [key, value] : rows_) {
        pending_.insert(key);
    }
    // Keys the file has and the backup has not were deleted before the backup was made.
    for (const std::string& key : file_->Keys()) {
        // A queued key that is absent from rows_ is flushed as a delete, which is how rows unknown
        // to the backup leave the file. The count row is skipped because Counted writes it.
        if (key != kWriteCountKey) {
            pending_.insert(key);
        }
    }
    FlushPending();
    Notice(
        "The end of your last session could not be read back. It was restored from the "
        "backup of " +
        DateOf(BackupStampOf(backups.front()).value_or(0)) + ".");
}

// Adds the next count to a batch, so that both land or neither does. writeCount_ itself goes up
// only after the file has accepted the batch; a refused one uses the same number again.
std::vector<PrefsWrite> ResilientPrefsStore::Counted(std::span<const PrefsWrite> writes) {
    std::vector<PrefsWrite> all;
    all.reserve(writes.size() + 1);
    for (const PrefsWrite& w : writes) {
        // Drops a count row given by a caller or queued in pending_, so the batch holds just the
        // one added below.
        if (w.key != kWriteCountKey) {
            all.push_back(w);
        }
    }
    all.push_back({std::string(kWriteCountKey), std::to_string(writeCount_ + 1)});
    return all;
}

// Called while file_ is null. A failed open leaves it null and lengthens the wait; after a good
// one the caller still has to flush.
bool ResilientPrefsStore::TryOpen() {
    try {
        file_ = std::make_unique<SqlitePrefsStore>(path_, SqliteOpenMode::Strict);
    } catch (const PrefsStoreError& e) {
        spdlog::warn("prefs store: still cannot open {}: {}", path_.string(), e.what());
        Failed(e.Code(), lastTickMs_);
        return false;
    }
    // The file did not take anything while closed: everything in memory goes in.
    for (const auto& [key, value] : rows_) {
        // Added to what is already queued, not in place of it: a key deleted while the file was
        // closed is in pending_ but no longer in rows_.
        pending_.insert(key);
    }
    return true;
}

// Rebuilds the store from what can still be read. Sources are merged from oldest to newest: if the
// backup has coins=5, the salvaged rows coins=7 and memory coins=9, the result is 9.
void ResilientPrefsStore::Recover(const std::string& why, PrefsRows salvaged) {
    spdlog::error("prefs store: {} ({}); restoring", path_.string(), why);
    // Closes the database before its files are moved aside below.
    file_.reset();
    PrefsRows merged;
    std::optional<int64_t> restoredFrom;
    for (const std::filesystem::path& backup : BackupFiles()) {
        // Backups come newest first, so the first one that reads whole is used and an older one
        // only stands in for a damaged newer one.
        if (std::optional<PrefsRows> rows = ReadBackup(backup)) {
            // The highest count seen anywhere is kept, so the new file does not start behind its
            // own backups and get replaced by one at the next start.
            writeCount_ = std::max(writeCount_, TakeWriteCount(*rows));
            merged = std::move(*rows);
            restoredFrom = BackupStampOf(backup);
            break;
        }
    }
    // What the damaged file still holds is newer than any backup.
    writeCount_ = std::max(writeCount_, TakeWriteCount(salvaged));
    for (auto& [key, value] : salvaged) {
        merged.insert_or_assign(key, std::move(value));
    }
    // Rows held in memory are the newest of all.
    for (auto& [key, value] : rows_) {
        merged.insert_or_assign(key, std::move(value));
    }
    rows_ = std::move(merged);

    std::error_code ec;
    if (std::filesystem::exists(path_, ec)) {
        if (std::optional<std::filesystem::path> aside = MoveStoreAside(path_, "damaged")) {
            spdlog::error("prefs store: damaged file kept as {}", aside->string());
        }
    }
    pending_.clear();
    for (const auto& [key, value] : rows_) {
        // The new file starts empty, so every row has to be written to it.
        pending_.insert(key);
    }
    try {
        file_ = std::make_unique<SqlitePrefsStore>(path_, SqliteOpenMode::Strict);
        FlushPending();
    } catch (const PrefsStoreError& e) {
        spdlog::error("prefs store: cannot start a new file: {}", e.what());
        // file_ is still null here, so the session goes on in memory and Tick tries to open the
        // file again.
        Failed(e.Code(), lastTickMs_);
    }
    if (restoredFrom) {
        Notice("Your save was damaged. It was restored from the backup of " +
               DateOf(*restoredFrom) + ".");
    } else if (!rows_.empty()) {
        Notice("Your save was damaged. Everything that could be read was kept.");
    } else {
        Notice("Your save was damaged and could not be restored. The damaged file was kept.");
    }
}

// Reads memory only, so a value whose write is still waiting is returned like a saved one.
std::optional<std::string> ResilientPrefsStore::GetString(std::string_view key) {
    auto it = rows_.find(key);
    if (it == rows_.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool ResilientPrefsStore::SetString(std::string_view key, std::string_view value) {
    const PrefsWrite write{std::string(key), std::string(value)};
    return Apply(std::span(&write, 1));
}

bool ResilientPrefsStore::DeleteKey(std::string_view key) {
    const PrefsWrite write{std::string(key), std::nullopt};
    return Apply(std::span(&write, 1));
}

bool ResilientPrefsStore::Apply(std::span<const PrefsWrite> writes) {
    // Returns before anything is counted, since an empty batch would otherwise write just a higher
    // count.
    if (writes.empty()) {
        return true;
    }
    for (const PrefsWrite& w : writes) {
        if (w.key == kWriteCountKey) {
            continue;
        }
        if (w.value) {
            rows_.insert_or_assign(w.key, *w.value);
        } else if (auto it = rows_.find(w.key); it != rows_.end()) {
            rows_.erase(it);
        }
    }
    // With older changes still waiting, a new one must queue behind them; written directly, it
    // would reach the file ahead of them.
    if (file_ && pending_.empty()) {
        WriteThrough(writes);
    } else {
        for (const PrefsWrite& w : writes) {
            pending_.insert(w.key);
        }
    }
    // Reports success even when the file refused the write: the change is in memory and is either
    // queued or part of a recovery.
    return true;
}

bool ResilientPrefsStore::WriteThrough(std::span<const PrefsWrite> writes) {
    if (file_->Apply(Counted(writes))) {
        ++writeCount_;
        return true;
    }
    const int code = file_->LastErrorCode();
    // Damage is not worth retrying, since the same file would fail again; other errors queue the
    // keys for a later try.
    if (IsCorruptionCode(code)) {
        // Memory holds every row, this write included.
        Recover("a write found the file damaged", {});
        return false;
    }
    for (const PrefsWrite& w : writes) {
        pending_.insert(w.key);
    }
    Failed(code, lastTickMs_);
    return false;
}

// Writes all waiting keys as one batch with their present values from rows_, so a key changed
// three times while waiting is written once. True means that the file is open and nothing waits.
bool ResilientPrefsStore::FlushPending() {
    if (!file_ || pending_.empty()) {
        return file_ != nullptr;
    }
    std::vector<PrefsWrite> writes;
    writes.reserve(pending_.size());
    for (const std::string& key : pending_) {
        auto it = rows_.find(key);
        // Not in rows_ any more means deleted, so the key goes out without a value.
        writes.push_back({key, it != rows_.end() ? std::optional(it->second) : std::nullopt});
    }
    if (!file_->Apply(Counted(writes))) {
        const int code = file_->LastErrorCode();
        if (IsCorruptionCode(code)) {
            Recover("a write found the file damaged", {});
            return false;
        }
        Failed(code, lastTickMs_);
        return false;
    }
    ++writeCount_;
    pending_.clear();
    // Ends the back-off, so the next failure starts again from the first wait.
    retryWaitMs_ = 0;
    // Good news is told only after bad news, and clearing the flag lets the next outage be
    // announced.
    if (toldFailure_) {
        toldFailure_ = false;
        spdlog::info("prefs store: every change is saved again");
        Notice("Your progress is saved again.");
    }
    return true;
}

void ResilientPrefsStore::Failed(int code, int64_t nowMs) {
    // Doubles the wait up to the limit. With the defaults it runs 2, 4, 8, 16, 32, 64 and then 120
    // seconds, as 128 is over the maximum.
    retryWaitMs_ = retryWaitMs_ == 0 ? options_.retryFirstMs
                                     : std::min(retryWaitMs_ * 2, options_.retryMaxMs);
    retryAtMs_ = nowMs + retryWaitMs_;
    spdlog::warn("prefs store: {} cannot be written ({}); {} changes wait, next try in {} ms",
                 path_.string(), sqlite3_errstr(code), pending_.size(), retryWaitMs_);
    // One notice per outage; the retries that follow are only logged.
    if (!toldFailure_) {
        toldFailure_ = true;
        // The low byte is SQLite's primary code, so an extended code still matches SQLITE_FULL.
        Notice((code & 0xFF) == SQLITE_FULL
                   ? std::string(kCannotSaveNotice)
                   : std::string("Progress can't be saved: storage can't be written"));
    }
}

void ResilientPrefsStore::Tick(int64_t nowMs) {
    // Kept first, because writes between ticks have no clock of their own and time their retries
    // from this value.
    lastTickMs_ = nowMs;
    if ((!file_ || !pending_.empty()) && nowMs >= retryAtMs_) {
        if (file_ || TryOpen()) {
            FlushPending();
        }
    }
    // Waits until nothing is pending, so a periodic backup holds everything that memory holds.
    // nextBackupMs_ starts at 0, so the first tick with nothing waiting already makes one.
    if (file_ && pending_.empty() && nowMs >= nextBackupMs_) {
        BackupNow(nowMs);
    }
}

void ResilientPrefsStore::FlushAndCheckpoint() {
    // Tries at once, whatever back-off is running, because there may be no later tick.
    if (!file_) {
        TryOpen();
    }
    if (file_ && FlushPending()) {
        file_->Checkpoint();
    }
}

bool ResilientPrefsStore::BackupNow(int64_t nowMs) {
    // Set before the attempt, so a backup that fails also waits a full interval instead of being
    // tried on each tick.
    nextBackupMs_ = nowMs + options_.backupEveryMs;
    if (!file_) {
        return false;
    }
    // The older generation (or a missing one) is the one replaced.
    std::filesystem::path target = Sibling(path_, ".backup-1");
    std::filesystem::path other = Sibling(path_, ".backup-2");
    const std::optional<int64_t> a = BackupStampOf(target);
    const std::optional<int64_t> b = BackupStampOf(other);
    // Stamps 200 and 100 pick .backup-2, and 100 and 200 keep .backup-1. If only the first exists,
    // the second is made; if the first is missing, it is made.
    if (a && (!b || *b < *a)) {
        target = other;
    }
    return file_->BackupTo(target, GetClock().UtcMilliseconds());
}

std::vector<std::filesystem::path> ResilientPrefsStore::BackupFiles() const {
    std::vector<std::pair<int64_t, std::filesystem::path>> found;
    for (const char* suffix : {".backup-1", ".backup-2"}) {
        std::filesystem::path p = Sibling(path_, suffix);
        // A file without a readable stamp is left out here, whereas ListBackups still shows it as
        // damaged.
        if (std::optional<int64_t> stamp = BackupStampOf(p)) {
            found.emplace_back(*stamp, p);
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) {
        return x.first > y.first;
    });
    std::vector<std::filesystem::path> result;
    for (auto& [stamp, p] : found) {
        result.push_back(std::move(p));
    }
    return result;
}

std::vector<BackupGeneration> ListBackups(const std::filesystem::path& file) {
    std::vector<BackupGeneration> result;
    for (const char* suffix : {".backup-1", ".backup-2"}) {
        std::filesystem::path p = Sibling(file, suffix);
        std::error_code ec;
        if (!std::filesystem::exists(p, ec)) {
            continue;
        }
        BackupGeneration g{p, BackupStampOf(p).value_or(0), false};
        // A copy without a stamp is unhealthy at once; the others are read whole, so this costs
        // far more than BackupFiles.
        g.healthy = g.stampMs > 0 && ReadBackup(p).has_value();
        result.push_back(std::move(g));
    }
    std::sort(result.begin(), result.end(),
              [](const auto& x, const auto& y) { return x.stampMs > y.stampMs; });
    return result;
}

std::vector<std::string> CheckBackups(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    for (const BackupGeneration& g : ListBackups(file)) {
        lines.push_back((g.healthy ? "backup ok: " : "BAD: backup damaged: ") +
                        g.file.filename().string() +
                        (g.stampMs > 0 ? " from " + DateOf(g.stampMs) : ""));
    }
    return lines;
}

void RestoreBackup(const std::filesystem::path& file, const std::filesystem::path& backup) {
    // Checked before anything is touched, so a damaged choice leaves the current store in place.
    if (!ReadBackup(backup)) {
        throw std::runtime_error(backup.string() + " is damaged; nothing was changed");
    }
    std::filesystem::path temp = Sibling(file, ".restoring");
    std::error_code ec;
    // Copied, not moved, so the chosen generation stays available. The slow part happens under a
    // temporary name while the current file is still in place.
    std::filesystem::copy_file(backup, temp, std::filesystem::copy_options::overwrite_existing,
                               ec);
    if (ec) {
        throw std::runtime_error("cannot copy " + backup.string() + ": " + ec.message());
    }
    if (std::filesystem::exists(file, ec) && !MoveStoreAside(file, "replaced")) {
        std::filesystem::remove(temp, ec);
        throw std::runtime_error("cannot move " + file.string() + " aside; nothing was changed");
    }
    // Both names are in one folder, so this is a plain rename and no half-copied store can appear
    // under the real name.
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        throw std::runtime_error("cannot put the backup in place: " + ec.message());
    }
    // Chosen by the player: it must not look like a file that lost its log next to a newer
    // generation.
    int64_t newest = 0;
    for (const BackupGeneration& g : ListBackups(file)) {
        newest = std::max(newest, WriteCountOf(g.file));
    }
    SqlitePrefsStore restored(file, SqliteOpenMode::Strict);
    // With generations at 40 and 55, restoring the first stores 56; left at 40, the next start
    // would find 55 ahead and undo the choice.
    restored.SetString(kWriteCountKey, std::to_string(newest + 1));
    restored.Checkpoint();
}

std::optional<std::string> ResilientPrefsStore::TakeNotice() {
    std::optional<std::string> notice = std::move(notice_);
    // A moved-from optional still counts as holding a value, so without the reset the next call
    // would return a notice again.
    notice_.reset();
    return notice;
}

void ResilientPrefsStore::Notice(std::string text) {
    // There is one slot, so a newer text replaces one that has not been taken yet.
    notice_ = std::move(text);
}

// Lists memory in key order, with rows not yet on disk included and the write count absent.
std::vector<std::string> ResilientPrefsStore::Keys() {
    std::vector<std::string> keys;
    keys.reserve(rows_.size());
    for (const auto& [key, value] : rows_) {
        keys.push_back(key);
    }
    return keys;
}

}  // namespace bz
