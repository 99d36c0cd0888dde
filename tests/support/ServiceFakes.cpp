/*
 * Puts the recording fakes into the service slots and supplies their longer recording methods.
 * Callbacks run at once, inside the call that received them, so a test has nothing to wait for.
 * RecordingServices must be installed by hand, while RecordingPlatform installs itself and clears
 * its slots when destroyed.
 */
#include "ServiceFakes.h"

#include <algorithm>

namespace bz::test {

// The slots receive a pointer to this object and nothing here withdraws it, so the object must
// outlive their use.
void RecordingServices::Install() {
    SetWindowService(this);
    SetSoundService(this);
    SetAdsService(this);
    SetAnalyticsService(this);
    SetToastService(this);
    SetSessionService(this);
}

bool RecordingServices::IsWindowOpen(std::string_view windowId) const {
    return std::find(openWindows.begin(), openWindows.end(), windowId) != openWindows.end();
}

void RecordingServices::OpenWindow(std::string_view windowId, int layer) {
    windowCalls.push_back("open " + std::string(windowId) + " " + std::to_string(layer));
}

void RecordingServices::CloseWindow(std::string_view windowId) {
    windowCalls.push_back("close " + std::string(windowId));
}

void RecordingServices::DisplayTransition(std::function<void()> onComplete,
                                          std::function<void()> onInterval) {
    ++transitions;
    // The interval callback runs before completion, and either may be empty.
    if (onInterval) {
        onInterval();
    }
    if (onComplete) {
        onComplete();
    }
}

void RecordingServices::PlayAds(std::string_view placement, std::function<void(bool)> onComplete,
                                std::function<void()> onFailure) {
    videos.emplace_back(placement);
    // The callback for the chosen outcome must be set: calling an empty std::function throws.
    if (videoSucceeds) {
        onComplete(true);
    } else {
        onFailure();
    }
}

RecordingPlatform::RecordingPlatform() {
    Install();
}

void RecordingPlatform::Install() {
    SetAttribution(this);
    SetAnalytics(this);
    SetAdMediation(this);
    SetRewardedVideoPacing(this);
    SetMediationConfig(this);
    SetLoginService(this);
    SetActivityReport(this);
    SetVibrator(this);
}

RecordingPlatform::~RecordingPlatform() {
    SetAttribution(nullptr);
    SetAnalytics(nullptr);
    SetAdMediation(nullptr);
    SetRewardedVideoPacing(nullptr);
    SetMediationConfig(nullptr);
    SetLoginService(nullptr);
    SetActivityReport(nullptr);
    SetVibrator(nullptr);
}

}  // namespace bz::test
