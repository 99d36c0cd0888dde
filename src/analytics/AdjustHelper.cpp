/*
 * Turns the deployment's attribution tokens into a running SDK and into milestone events. The
 * constructor loads the tokens, so they are complete before Init builds the SDK configuration from
 * them. Init takes its calling thread as the main thread and must therefore be called there. A
 * watch count goes through CheckAdjustEventsByWatchCount to EventTrace, which turns the token into
 * a name, looks that name up in the saved collection and hands only the token to the SDK.
 */
#include "analytics/AdjustHelper.h"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "analytics/AnalyticsServices.h"
#include "engine/Assets.h"
#include "engine/World.h"
#include "persistence/state/AdjustDataCollection.h"
#include "persistence/state/CommonDataCollection.h"
#include "platform/DesktopAnalyticsSdk.h"

namespace bz {
namespace {

// Null selects the desktop SDK. Sdk() reads this at each call, so a change applies from the next
// call on.
IAttributionSdk* installedSdk = nullptr;

}  // namespace

AttributionTokens AttributionTokens::Load() {
    AttributionTokens tokens;
    const std::optional<std::string> text = Assets::ReadText(ConfigPath, ".json");
    // With exceptions switched off, malformed text gives a discarded value that is no object, so a
    // missing file and a broken one take the same error branch below.
    const nlohmann::json doc =
        text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!doc.is_object()) {
        spdlog::error("attribution: {}.json missing or unreadable; no attribution events",
                      ConfigPath);
    } else {
        tokens.appToken = doc.value("AppToken", "");
        if (auto it = doc.find("WatchMilestoneTokens"); it != doc.end() && it->is_object()) {
            for (size_t i = 0; i < AdjustHelper::MilestoneCounts.size(); ++i) {
                const std::string key = std::to_string(AdjustHelper::MilestoneCounts[i]);
                // An absent or non-string entry leaves its slot empty, and EventTrace later skips
                // an empty token.
                if (auto t = it->find(key); t != it->end() && t->is_string()) {
                    tokens.milestoneTokens[i] = t->get<std::string>();
                }
            }
        }
    }
    // Read after the file so that the environment wins. A variable set to nothing counts as unset
    // and cannot blank the file's token.
    if (const char* env = std::getenv("BZ_ADJUST_APP_TOKEN"); env && *env) {
        tokens.appToken = env;
    }
    // Runs even when the file could not be read, so the environment alone can supply the tokens.
    // Index 1 holds count 5 and reads BZ_ADJUST_MILESTONE_TOKEN_5.
    for (size_t i = 0; i < AdjustHelper::MilestoneCounts.size(); ++i) {
        const std::string name =
            MilestoneEnvPrefix + std::to_string(AdjustHelper::MilestoneCounts[i]);
        if (const char* env = std::getenv(name.c_str()); env && *env) {
            tokens.milestoneTokens[i] = env;
        }
    }
    return tokens;
}

std::string AdjustHelper::MilestoneName(int count) {
    return "AdsSeen_" + std::to_string(count);
}

// An empty token would match the slot of a milestone that has none, so EventTrace rejects empty
// tokens before it asks.
std::string AdjustHelper::NameOf(const std::string& eventToken) const {
    for (size_t i = 0; i < MilestoneCounts.size(); ++i) {
        if (tokens.milestoneTokens[i] == eventToken) {
            return MilestoneName(MilestoneCounts[i]);
        }
    }
    return {};
}

AdjustHelper::AdjustHelper() : tokens(AttributionTokens::Load()) {}

void AdjustHelper::SetSdk(IAttributionSdk* sdk) {
    installedSdk = sdk;
}

IAttributionSdk& AdjustHelper::Sdk() {
    if (installedSdk) {
        return *installedSdk;
    }
    return DesktopAttribution();
}

void AdjustHelper::Init() {
    mainThread = std::this_thread::get_id();
    OpenDesktopEventLog();
    AttributionConfig config;
    config.appToken = tokens.appToken;
    config.production = true;
    config.allowSuppressLogLevel = true;
    config.logSuppressed = true;
    config.sendInBackground = true;
    config.eventBuffering = true;
    config.launchDeferredDeeplink = true;
    config.onAttributionChanged = [](const std::string&) {};
    config.onDeferredDeeplink = [](const std::string&) { return true; };
    config.onEventSuccess = [](const std::string&) {};
    config.onEventFailure = [](const std::string&, const std::string&) {};
    for (size_t i = 0; i < MilestoneCounts.size(); ++i) {
        if (!tokens.milestoneTokens[i].empty()) {
            config.eventNames[tokens.milestoneTokens[i]] = MilestoneName(MilestoneCounts[i]);
        }
    }
    Sdk().Start(config);
    // A copy, so that the callback holds the thread id itself and not this object.
    const std::thread::id main = mainThread;
    Sdk().GetGoogleAdId([main](const std::string& gaid) {
        if (std::this_thread::get_id() == main) {
            CommonDataCollection::SetGAID(gaid);
            return;
        }
        // The id service answers on its own thread; the state store is the main thread's.
        if (World* world = World::Current()) {
            world->MainQueue().Post([gaid] { CommonDataCollection::SetGAID(gaid); });
        }
    });
}

// Only an exact match sends: 5 sends AdsSeen_5, 6 sends nothing.
void AdjustHelper::CheckAdjustEventsByWatchCount(int count) {
    for (size_t i = 0; i < MilestoneCounts.size(); ++i) {
        if (MilestoneCounts[i] == count) {
            EventTrace(tokens.milestoneTokens[i], true);
            return;
        }
    }
}

void AdjustHelper::EventTrace(const std::string& eventToken, bool deduplicate) {
    if (eventToken.empty()) {
        // A milestone without a token in the deployment settings.
        spdlog::warn("attribution: event without token skipped");
        return;
    }
    const std::string name = NameOf(eventToken);
    if (name.empty()) {
        spdlog::warn("attribution: an event the deployment settings do not name is skipped");
        return;
    }
    AdjustDataCollection& sent = AdjustDataCollection::Instance();
    if (sent.Contains(eventToken)) {
        // Saves of earlier builds remember the token itself: keep the fact, drop the secret.
        sent.Remove(eventToken);
        sent.SetAndSave(name, name);
    }
    // Checked after the conversion above, so an event saved under its token also counts as sent.
    if (deduplicate && sent.Contains(name)) {
        return;
    }
    Sdk().TrackEvent(eventToken);
    // Recorded for calls without deduplication too, so a later deduplicated call for the same
    // event is held back.
    sent.SetAndSave(name, name);
}

}  // namespace bz
