// One rewarded-video request at a time: a ready video plays at once, otherwise the waiting
// window shows while the video is asked for again every second, for at most five seconds.
#pragma once

#include <functional>
#include <string>

namespace bz {

class MainThreadQueue;

enum class VideoStatus : int { Idle = 0, Playing = 1, Loading = 2 };

class VideoLoadingManager final {
public:
    VideoLoadingManager() = delete;

    static constexpr float MAX_LOADING_TIME = 5.0f;
    static constexpr float ADS_RETRY_TIME = 1.0f;

    // A request made while another runs is ignored: neither callback is ever called for it.
    // onComplete runs on the main thread, on a frame after the video closed, and only when
    // it was watched to its end; a placement past its hourly cap fails at once.
    static void PlayAds(const std::string& mShowAdPlace, std::function<void(bool)> onComplete,
                        std::function<void()> onFailure);
    static bool IsIdle() { return videoStatus == VideoStatus::Idle; }
    // Every tick of the game's repeating timer, with the tick's elapsed seconds.
    static void UpdateStatus(float deltaTime);

    static void TryLoadingVideo();
    // The video's closed event (main thread).
    static void OnVideoComplete(const std::string& placementId, bool shouldReward);
    // The video's play-failed event or the time limit (main thread).
    static void OnVideoFailure(const std::string& placementId);
    static void Clear();

    static VideoStatus Status() { return videoStatus; }
    static float AccuLoadingTime() { return accuLoadingTime; }
    static const std::string& ShowAdPlace() { return showAdPlace; }
    // Forgets everything, the waiting times included (a new world, tests).
    static void Reset();

private:
    static inline VideoStatus videoStatus = VideoStatus::Idle;
    static inline float accuLoadingTime = 0.0f;
    static inline float adsLoadingTime = 0.0f;
    static inline std::function<void(bool)> onCompleteListener;
    static inline std::function<void()> onFailureListener;
    static inline std::string showAdPlace;
    // The main thread's queue, taken when the request was made on the main thread.
    static inline MainThreadQueue* mainQueue = nullptr;
};

}  // namespace bz
