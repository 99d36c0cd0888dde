// The device check's outcome and the detection window's three text sets.
#pragma once

#include <cstdint>
#include <string_view>

namespace bz {

enum class StateError : int32_t {
    Nil = 0,      // no check has finished in this run
    Network = 1,  // the location service gave no usable answer
    Vpn = 2,
    Emulator = 3,
    TimeZone = 4,
    Country = 5,
    OK = 6,
};

std::string_view StateErrorName(StateError error);

struct DetectionConst final {
    static constexpr const char* Title0 = "VPN Detected";
    static constexpr const char* Content0 =
        "VPNs are not allowed. Please disconnect from your VPN and relaunch.";
    static constexpr const char* Confirm0 = "I HAVE DISCONNECTED THE VPN";
    static constexpr const char* Sprite0 = "icon_detection_vpn";

    static constexpr const char* Title1 = "Emulator Detected";
    static constexpr const char* Content1 =
        "Emulators are not allowed. Please make sure that you are not using the emulators.";
    static constexpr const char* Confirm1 = "I AM NOT A EMULATOR NOW";
    static constexpr const char* Sprite1 = "icon_detection_simulator";

    static constexpr const char* Title2 = "Time-Zone Mismatched Detected";
    static constexpr const char* Content2 =
        "Please make sure that you are using the real time zone and location.";
    static constexpr const char* Confirm2 = "I HAVE CHECKED IT";
    static constexpr const char* Sprite2 = "icon_detection_geo";

    static constexpr const char* Atlas = "DetectionViewAtlas";
};

// One text set of the detection window.
struct DetectionTexts final {
    const char* title;
    const char* content;
    const char* confirm;
    const char* sprite;
};

// The set an outcome shows: VPN and network → 0, emulator → 1, time zone and country → 2;
// nullptr for the others (the window keeps its texts).
const DetectionTexts* DetectionTextsFor(StateError error);

}  // namespace bz
