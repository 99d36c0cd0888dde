// The analytics service of the rules and screens, the start-up hooks of both SDKs, and the
// desktop SDKs with their event log.
#pragma once

#include <string_view>

#include "platform/PlatformServices.h"
#include "rules/GameServices.h"

namespace bz {

class EventLog;
class DesktopAnalyticsSdk;
class DesktopAttributionSdk;
class IAnalyticsSdk;

// Design events "Game_Action:{a}:{b}" and progression events, sent to the analytics SDK.
class GameAnalytics final : public IAnalyticsService, public IAnalytics {
public:
    static constexpr const char* DesignEventFormat = "{0}:{1}:{2}";
    static constexpr const char* DesignEventRoot = "Game_Action";

    void Init() override;
    void DesignEvent(std::string_view a, std::string_view b) override;
    void ProgressionEvent(ProgressionStatus status, std::string_view progression01,
                          std::string_view progression02) override;

    static GameAnalytics& Instance();
    // Not owned; nullptr puts the desktop SDK back.
    static void SetSdk(IAnalyticsSdk* sdk);
    static IAnalyticsSdk& Sdk();
};

// The desktop SDKs and their shared log (memory always; events.jsonl once opened).
EventLog& DesktopEventLog();
DesktopAnalyticsSdk& DesktopAnalytics();
DesktopAttributionSdk& DesktopAttribution();
// Points the event log at the app data folder of the persistence layer (idempotent).
void OpenDesktopEventLog();

// Installs the analytics service, the attribution and analytics start-up hooks and the
// attribution ids of the state store.
void InstallAnalyticsServices();

}  // namespace bz
