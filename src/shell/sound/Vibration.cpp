/*
 * Passes each vibration request straight to the platform's vibrator service, without keeping any
 * state. The platform questions are answered at compile time.
 */
#include "shell/sound/Vibration.h"

#include "platform/PlatformServices.h"

namespace bz {

void Vibration::Vibrate() {
    Vibrator().Vibrate();
}

void Vibration::Vibrate(int64_t milliseconds) {
    Vibrator().Vibrate(milliseconds);
}

void Vibration::Vibrate(std::span<const int64_t> pattern, int repeat) {
    Vibrator().Vibrate(pattern, repeat);
}

void Vibration::Cancel() {
    Vibrator().Cancel();
}

bool Vibration::IsAndroid() {
#if defined(__ANDROID__)
    // The Android toolchain defines the macro, so the answer is fixed for each build.
    return true;
#else
    return false;
#endif
}

bool Vibration::IsIOS() {
#if defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE
    return true;
#else
    return false;
#endif
}

}  // namespace bz
