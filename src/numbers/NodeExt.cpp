/*
 * Decodes a hexadecimal colour text pair by pair into float channels from 0 to 1, throwing
 * FormatError with the caller's original text when the length or a digit is wrong.
 */
#include "numbers/NodeExt.h"

#include <string>

#include "numbers/NumberErrors.h"

namespace bz {
namespace {

// Gives 0 to 15, or -1 for any other character, which ToColor tests before using the value.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

Color NodeExt::ToColor(std::string_view color) {
    std::string_view hex = color;
    if (hex.starts_with('#')) {
        hex.remove_prefix(1);
    }
    if (hex.size() != 6 && hex.size() != 8) {
        throw FormatError("colour needs 6 or 8 hexadecimal digits: \"" + std::string(color) + "\"");
    }
    // Alpha starts at 1 because six digits fill just the first three entries: "FF2400" gives 1,
    // 36/255, 0 and leaves 1.
    float channels[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) {
            throw FormatError("colour is not hexadecimal: \"" + std::string(color) + "\"");
        }
        channels[i / 2] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

}  // namespace bz
