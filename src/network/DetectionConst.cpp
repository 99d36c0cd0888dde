/*
 * Turns a device check outcome into a printable name and into the texts the detection window
 * shows, which live in one constant table shared by several outcomes.
 */
#include "network/DetectionConst.h"

namespace bz {
namespace {

// Position is meaning here: DetectionTextsFor picks rows by fixed index, and each row fills title,
// content, confirm and sprite in that order.
constexpr DetectionTexts kSets[] = {
    {DetectionConst::Title0, DetectionConst::Content0, DetectionConst::Confirm0,
     DetectionConst::Sprite0},
    {DetectionConst::Title1, DetectionConst::Content1, DetectionConst::Confirm1,
     DetectionConst::Sprite1},
    {DetectionConst::Title2, DetectionConst::Content2, DetectionConst::Confirm2,
     DetectionConst::Sprite2},
};

}  // namespace

std::string_view StateErrorName(StateError error) {
    switch (error) {
        case StateError::Nil:
            return "Nil";
        case StateError::Network:
            return "Network";
        case StateError::Vpn:
            return "Vpn";
        case StateError::Emulator:
            return "Emulator";
        case StateError::TimeZone:
            return "TimeZone";
        case StateError::Country:
            return "Country";
        case StateError::OK:
            return "OK";
    }
    // Reached only by a value outside the enumerators, such as one cast from an unknown integer.
    return "?";
}

const DetectionTexts* DetectionTextsFor(StateError error) {
    switch (error) {
        case StateError::Network:
        case StateError::Vpn:
            return &kSets[0];
        case StateError::Emulator:
            return &kSets[1];
        case StateError::TimeZone:
        case StateError::Country:
            return &kSets[2];
        default:
            return nullptr;
    }
}

}  // namespace bz
