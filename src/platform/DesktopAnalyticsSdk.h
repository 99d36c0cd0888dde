// The desktop analytics and attribution SDKs: one JSON line per event appended to events.jsonl
// in the app data folder (moved aside to events.1.jsonl at a size limit), and every event kept
// in memory so tests can read them back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "platform/AnalyticsSdk.h"

namespace bz {

class EventLog final {
public:
    static constexpr const char* FileName = "events.jsonl";
    static constexpr const char* RotatedFileName = "events.1.jsonl";
    static constexpr uintmax_t DefaultMaxBytes = 4u << 20;

    // An empty folder keeps the events in memory only.
    void Open(std::filesystem::path folder, uintmax_t maxBytes = DefaultMaxBytes);
    const std::filesystem::path& Path() const { return path_; }
    // Any thread. "ts" (UTC milliseconds) is added when the record has none.
    void Append(nlohmann::ordered_json record);
    std::vector<nlohmann::ordered_json> Events() const;
    // Events whose "kind" member is kind.
    std::vector<nlohmann::ordered_json> Events(const std::string& kind) const;
    void ClearMemory();
    // UTC milliseconds for the "ts" member; the game installs its clock.
    void SetTimeSource(std::function<int64_t()> nowMs) { nowMs_ = std::move(nowMs); }

private:
    mutable std::mutex mutex_;
    std::filesystem::path path_;
    uintmax_t maxBytes_ = DefaultMaxBytes;
    std::vector<nlohmann::ordered_json> memory_;
    std::function<int64_t()> nowMs_;
    bool reportedWriteError_ = false;
};

class DesktopAnalyticsSdk final : public IAnalyticsSdk {
public:
    explicit DesktopAnalyticsSdk(EventLog& log) : log_(log) {}
    void Initialize() override;
    void NewDesignEvent(const std::string& eventId) override;
    void NewProgressionEvent(GAProgressionStatus status, const std::string& progression01,
                             const std::string& progression02) override;
    bool Initialized() const { return initialized_; }

private:
    EventLog& log_;
    bool initialized_ = false;
};

class DesktopAttributionSdk final : public IAttributionSdk {
public:
    // The ids the desktop reports (derived from the machine by the caller).
    DesktopAttributionSdk(EventLog& log, std::string idfa, std::string adid, std::string gaid);
    ~DesktopAttributionSdk() override;
    void Start(const AttributionConfig& config) override;
    void TrackEvent(const std::string& eventToken) override;
    // Answers from a thread of its own, like the phone's id service.
    void GetGoogleAdId(std::function<void(const std::string& gaid)> handler) override;
    std::string GetIdfa() const override { return idfa_; }
    std::string GetAdid() const override { return adid_; }
    bool Started() const { return started_; }
    // Waits for the answers in flight.
    void Flush();

private:
    EventLog& log_;
    std::string idfa_;
    std::string adid_;
    std::string gaid_;
    AttributionConfig config_;
    bool started_ = false;
    std::mutex threadsMutex_;
    std::vector<std::thread> threads_;
};

}  // namespace bz
