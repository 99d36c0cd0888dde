/*
 * Reduces a location answer and the device's own facts to one outcome by testing rules in a fixed
 * order, where the first match ends the check.
 */
#include "network/DetectionRule.h"

#include <cmath>

namespace bz {

double RoundHalfToEven(double value) {
    const double floor = std::floor(value);
    const double frac = value - floor;
    if (frac < 0.5) {
        return floor;
    }
    if (frac > 0.5) {
        return floor + 1.0;
    }
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

StateError EvaluateDeviceCheck(const LocationOutput* r, const GameSwitchConfig& switches,
                               const DeviceCheckFacts& device) {
    if (r == nullptr) {
        return StateError::Network;
    }
    if (switches.VpnCheck && (r->proxy || r->hosting)) {
        return StateError::Vpn;
    }
    if (switches.CountryCheck && r->countryCode != device.country) {
        return StateError::Country;
    }
    // An offset of 19800 seconds is 5.5 hours and rounds to 6, so a device at 8 still passes
    // (difference 2) while one at 9 gives TimeZone.
    if (switches.TimezoneCheck && std::fabs(RoundHalfToEven(r->offset / 3600.0) -
                                            static_cast<double>(device.timeZone)) > 2.0) {
        return StateError::TimeZone;
    }
    if (switches.SimulatorCheck && device.emulator) {
        return StateError::Emulator;
    }
    return StateError::OK;
}

}  // namespace bz
