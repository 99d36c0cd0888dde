/*
 * Turns analytics and attribution calls into JSON records that all pass through EventLog::Append,
 * which keeps them in memory and, once a folder is open, also appends them to a file. Both SDK
 * classes hold only a reference to the log, so the log must outlive them. One mutex guards the
 * stored records and the file writes, so lines from several threads do not mix. Attribution events
 * are recorded only after Start, and ad id answers come on separate threads that Flush joins.
 */
#include "platform/DesktopAnalyticsSdk.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <fstream>

namespace bz {

// --- EventLog -------------------------------------------------------------------------------

void EventLog::Open(std::filesystem::path folder, uintmax_t maxBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Append reads an empty path_ as memory only, so opening with an empty folder also ends
    // writing to an earlier file.
    path_ = folder.empty() ? std::filesystem::path() : folder / FileName;
    maxBytes_ = maxBytes;
    reportedWriteError_ = false;
}

void EventLog::Append(nlohmann::ordered_json record) {
    // A record that brings its own "ts" keeps it. The time is read before the lock is taken, so
    // with several threads the order in the log need not follow "ts".
    if (!record.contains("ts")) {
        const int64_t ms = nowMs_ ? nowMs_()
                                  : std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count();
        record["ts"] = ms;
    }
    // The text has to be made before the record is moved into memory_.
    const std::string line = record.dump() + "\n";
    std::lock_guard<std::mutex> lock(mutex_);
    memory_.push_back(std::move(record));
    if (path_.empty()) {
        return;
    }
    std::error_code ec;
    const uintmax_t size = std::filesystem::exists(path_, ec) ? std::filesystem::file_size(path_, ec)
                                                              : 0;
    // With a limit of 100 bytes, a 90-byte file and a 20-byte line give 110, so the file is moved
    // aside first. The size > 0 test lets a single line longer than the limit go into an empty
    // file, and !ec skips the move when the size could not be read.
    if (!ec && size > 0 && size + line.size() > maxBytes_) {
        // One older file is kept; anything older goes.
        std::filesystem::rename(path_, path_.parent_path() / RotatedFileName, ec);
    }
    std::ofstream out(path_, std::ios::app | std::ios::binary);
    out << line;
    if (!out && !reportedWriteError_) {
        // The game goes on without its event file; say so once.
        reportedWriteError_ = true;
        spdlog::error("events: cannot write {}", path_.string());
    }
}

std::vector<nlohmann::ordered_json> EventLog::Events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return memory_;
}

std::vector<nlohmann::ordered_json> EventLog::Events(const std::string& kind) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<nlohmann::ordered_json> out;
    for (const auto& e : memory_) {
        // A record without "kind" counts as "", so only an empty filter matches it.
        if (e.value("kind", "") == kind) {
            out.push_back(e);
        }
    }
    return out;
}

void EventLog::ClearMemory() {
    std::lock_guard<std::mutex> lock(mutex_);
    memory_.clear();
}

// --- analytics ------------------------------------------------------------------------------

namespace {
const char* StatusName(GAProgressionStatus status) {
    switch (status) {
        case GAProgressionStatus::Start:
            return "Start";
        case GAProgressionStatus::Complete:
            return "Complete";
        case GAProgressionStatus::Fail:
            return "Fail";
    }
    return "?";
}
}  // namespace

void DesktopAnalyticsSdk::Initialize() {
    initialized_ = true;
    log_.Append({{"sdk", "analytics"}, {"kind", "init"}});
}

void DesktopAnalyticsSdk::NewDesignEvent(const std::string& eventId) {
    log_.Append({{"sdk", "analytics"}, {"kind", "design"}, {"id", eventId}});
}

void DesktopAnalyticsSdk::NewProgressionEvent(GAProgressionStatus status,
                                              const std::string& progression01,
                                              const std::string& progression02) {
    nlohmann::ordered_json record{{"sdk", "analytics"},
                                  {"kind", "progression"},
                                  {"status", StatusName(status)},
                                  {"progression01", progression01}};
    if (!progression02.empty()) {
        record["progression02"] = progression02;
    }
    log_.Append(std::move(record));
}

// --- attribution ----------------------------------------------------------------------------

DesktopAttributionSdk::DesktopAttributionSdk(EventLog& log, std::string idfa, std::string adid,
                                             std::string gaid)
    : log_(log), idfa_(std::move(idfa)), adid_(std::move(adid)), gaid_(std::move(gaid)) {}

DesktopAttributionSdk::~DesktopAttributionSdk() {
    // Destroying a std::thread that is still joinable ends the program, so the answers are waited
    // for first.
    Flush();
}

void DesktopAttributionSdk::Start(const AttributionConfig& config) {
    config_ = config;
    started_ = true;
    // The app token is a secret: the record says only whether one was given.
    log_.Append({{"sdk", "attribution"},
                 {"kind", "start"},
                 {"hasAppToken", !config.appToken.empty()},
                 {"environment", config.production ? "production" : "sandbox"}});
}

void DesktopAttributionSdk::TrackEvent(const std::string& eventToken) {
    if (!started_) {
        spdlog::warn("attribution: event before start is dropped");
        if (config_.onEventFailure) {
            config_.onEventFailure(eventToken, "sdk not started");
        }
        return;
    }
    const auto name = config_.eventNames.find(eventToken);
    // A token without a name is recorded as "(unnamed)"; the token itself is not written to the
    // log.
    log_.Append({{"sdk", "attribution"},
                 {"kind", "attribution"},
                 {"event", name != config_.eventNames.end() ? name->second : "(unnamed)"}});
    if (config_.onEventSuccess) {
        config_.onEventSuccess(eventToken);
    }
}

void DesktopAttributionSdk::GetGoogleAdId(std::function<void(const std::string&)> handler) {
    if (!handler) {
        return;
    }
    std::lock_guard<std::mutex> lock(threadsMutex_);
    // The thread works on its own copies of the handler and the id and does not touch this object.
    // The handler therefore runs off the caller's thread.
    threads_.emplace_back([handler = std::move(handler), gaid = gaid_] { handler(gaid); });
}

void DesktopAttributionSdk::Flush() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(threadsMutex_);
        // The threads are joined outside the lock, so a handler that asks for the id again can
        // still take the mutex. Flush must not be called from a handler, because that thread would
        // wait for itself.
        threads.swap(threads_);
    }
    for (auto& t : threads) {
        t.join();
    }
}

}  // namespace bz
