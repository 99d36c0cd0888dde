// The device check's rule order: which outcome a location answer and the device's facts give
// under the server's switches.
#pragma once

#include <cstdint>
#include <string>

#include "network/DetectionConst.h"
#include "network/GameConfigModels.h"
#include "network/LocationOperation.h"

namespace bz {

// What the device says about itself.
struct DeviceCheckFacts final {
    std::string country;   // the locale's country, upper case
    int32_t timeZone = 0;  // standard UTC offset in whole hours
    bool emulator = false;
};

// Nearest integer, halves to the even one (5.5 → 6, 2.5 → 2, -2.5 → -2).
double RoundHalfToEven(double value);

// The first rule that applies: no answer → Network; VPN or hosting → Vpn; another country →
// Country; time zone more than 2 h off → TimeZone; emulator → Emulator; else OK.
StateError EvaluateDeviceCheck(const LocationOutput* r, const GameSwitchConfig& switches,
                               const DeviceCheckFacts& device);

}  // namespace bz
