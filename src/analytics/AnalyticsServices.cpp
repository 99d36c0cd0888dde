/*
 * Connects the game's analytics and attribution interfaces to the SDKs behind them.
 * InstallAnalyticsServices registers the adapters; their calls then reach whichever SDK is
 * installed, or the desktop one when there is none. Both desktop SDKs write to one shared event
 * log, which the Init of either side points at the data folder.
 */
#include "analytics/AnalyticsServices.h"

#include <fmt/format.h>

#include "analytics/AdjustHelper.h"
#include "numbers/TimeUtils.h"
#include "persistence/state/AttributionIds.h"
#include "persistence/store/PersistenceManager.h"
#include "platform/DesktopAnalyticsSdk.h"

namespace bz {
namespace {

IAnalyticsSdk* installedSdk = nullptr;

class AttributionStartUp final : public IAttribution {
public:
    void Init() override { AdjustHelper::Instance().Init(); }
};

// The state store's IDFA / IDFV / AndroidID, as the attribution SDK reports them.
class SdkAttributionIds final : public IAttributionIds {
public:
    // Asked of the SDK at each call, so an SDK set later also answers here.
    std::string Idfa() const override { return AdjustHelper::Sdk().GetIdfa(); }
    std::string DeviceId() const override { return AdjustHelper::Sdk().GetAdid(); }
};

// The desktop's ids: derived from the machine, stable across runs, hashed so the machine's
// own id never leaves it.
DesktopAttributionSdk& MakeDesktopAttribution() {
    // Must be declared before the SDK below, whose construction reads its ids. Both are built
    // once, at the first call.
    static StandInAttributionIds machine;
    // The Google id is the advertising id on a desktop.
    static DesktopAttributionSdk sdk(DesktopEventLog(), machine.Idfa(), machine.DeviceId(),
                                     machine.Idfa());
    return sdk;
}

GAProgressionStatus ToSdk(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start:
            return GAProgressionStatus::Start;
        case ProgressionStatus::Complete:
            return GAProgressionStatus::Complete;
        case ProgressionStatus::Fail:
            return GAProgressionStatus::Fail;
    }
    // Reached only by a value outside the three enumerators.
    return GAProgressionStatus::Start;
}

}  // namespace

EventLog& DesktopEventLog() {
    static EventLog log;
    return log;
}

DesktopAnalyticsSdk& DesktopAnalytics() {
    static DesktopAnalyticsSdk sdk(DesktopEventLog());
    return sdk;
}

DesktopAttributionSdk& DesktopAttribution() {
    return MakeDesktopAttribution();
}

void OpenDesktopEventLog() {
    EventLog& log = DesktopEventLog();
    log.SetTimeSource([] { return TimeUtils::GetCurrentUTCMilliSeconds(); });
    const std::filesystem::path& dir = PersistenceManager::Instance().DataDir();
    // Both Init methods come through here, so the log is opened only when it has no path yet or
    // the data folder has changed; a second call for the same folder leaves the open file alone.
    if (log.Path().empty() || log.Path().parent_path() != dir) {
        log.Open(dir);
    }
}

void GameAnalytics::Init() {
    OpenDesktopEventLog();
    Sdk().Initialize();
}

void GameAnalytics::DesignEvent(std::string_view a, std::string_view b) {
    // The pair "Quiz" and "Start" becomes "Game_Action:Quiz:Start".
    Sdk().NewDesignEvent(fmt::format(DesignEventFormat, DesignEventRoot, a, b));
}

void GameAnalytics::ProgressionEvent(ProgressionStatus status, std::string_view progression01,
                                     std::string_view progression02) {
    Sdk().NewProgressionEvent(ToSdk(status), std::string(progression01),
                              std::string(progression02));
}

GameAnalytics& GameAnalytics::Instance() {
    static GameAnalytics analytics;
    return analytics;
}

void GameAnalytics::SetSdk(IAnalyticsSdk* sdk) {
    installedSdk = sdk;
}

IAnalyticsSdk& GameAnalytics::Sdk() {
    if (installedSdk) {
        return *installedSdk;
    }
    return DesktopAnalytics();
}

void InstallAnalyticsServices() {
    static AttributionStartUp attribution;
    static SdkAttributionIds ids;
    // One object serves two roles: the events of the rules and screens, and the start-up hook. The
    // adapters are function statics, so their addresses stay valid after this returns.
    SetAnalyticsService(&GameAnalytics::Instance());
    SetAnalytics(&GameAnalytics::Instance());
    SetAttribution(&attribution);
    SetAttributionIds(&ids);
}

}  // namespace bz
