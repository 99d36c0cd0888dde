/*
 * Checks stored JSON values for kind and range before they become C++ values, and writes floats in
 * a short decimal form. The readers throw instead of converting or clamping, so a damaged entry
 * surfaces at load time.
 */
#include "persistence/store/JsonValues.h"

#include "numbers/JsonLimits.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace bz {

std::optional<ordered_json> ParseStoredJson(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    // Stored text is outside input: a hostile depth or size is an error, never a crash.
    ordered_json json = ParseOrderedJsonLimited(*text);
    if (json.is_null()) {
        return std::nullopt;
    }
    return json;
}

// Accepts whole numbers written as floats too: 5.0 reads as 5, while 5.5 and 2147483648 throw.
int32_t ReadInt32(const ordered_json& value) {
    if (value.is_number_integer()) {
        // Unsigned values above the signed range read as a huge int64; both fail the check.
        if (value.is_number_unsigned() &&
            value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
            throw std::invalid_argument("integer out of the 32-bit range");
        }
        int64_t v = value.get<int64_t>();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
            throw std::invalid_argument("integer out of the 32-bit range");
        }
        return static_cast<int32_t>(v);
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        // The range test is negated as a whole so that NaN, for which both comparisons are false,
        // is refused. It must come before the cast, which is undefined for values outside the
        // range.
        if (!(d >= std::numeric_limits<int32_t>::min() &&
              d <= std::numeric_limits<int32_t>::max()) ||
            d != std::trunc(d)) {
            throw std::invalid_argument("number is not a 32-bit integer");
        }
        return static_cast<int32_t>(d);
    }
    throw std::invalid_argument("expected an integer");
}

// Integers are accepted as well. The range is checked on the double, before narrowing: 1e39 is a
// valid double but throws here.
float ReadFloat(const ordered_json& value) {
    if (!value.is_number()) {
        throw std::invalid_argument("expected a number");
    }
    double d = value.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) {
        throw std::invalid_argument("number out of the float range");
    }
    return static_cast<float>(d);
}

// Numbers and texts are not converted, so 0, 1 and "true" all throw.
bool ReadBool(const ordered_json& value) {
    if (!value.is_boolean()) {
        throw std::invalid_argument("expected true or false");
    }
    return value.get<bool>();
}

std::string ReadString(const ordered_json& value) {
    if (!value.is_string()) {
        throw std::invalid_argument("expected a text");
    }
    return value.get<std::string>();
}

// Widening 1.1f directly would store about 1.10000002384. Printing the float first gives "1.1",
// and parsing that as a double stores 1.1. The plain widened value remains as the fallback if
// printing fails.
ordered_json FloatJson(float value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    double shortest = value;
    if (ec == std::errc()) {
        std::from_chars(buf, end, shortest);
    }
    return shortest;
}

}  // namespace bz
