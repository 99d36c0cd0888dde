/*
 * Orders two versions by turning each into one string of equally wide, zero-padded numbers and
 * comparing the strings. The width comes from the largest piece of both versions, so both must be
 * parsed before either is joined.
 */
#include "numbers/VersionUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "numbers/TypeConverter.h"

namespace bz {
namespace {

// The result has at least one piece, which CompareVersions relies on when it dereferences
// max_element. Empty text or a trailing dot yields an empty piece, and GetIntNum throws on it.
std::vector<int32_t> ParsePieces(std::string_view version) {
    std::vector<int32_t> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = version.find('.', start);
        std::string_view piece = version.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        pieces.push_back(TypeConverter::GetIntNum(piece));
        if (dot == std::string_view::npos) {
            return pieces;
        }
        start = dot + 1;
    }
}

int DigitCount(int64_t value) {
    value = std::llabs(value);
    // Starts at 1 so that 0 counts as one digit.
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// Each component zero-padded to width digits (a minus sign goes before the padding).
std::string Join(const std::vector<int32_t>& pieces, int width) {
    std::string text;
    for (int32_t piece : pieces) {
        std::string digits = std::to_string(std::llabs(static_cast<int64_t>(piece)));
        if (piece < 0) {
            text += '-';
        }
        // A negative piece can have more digits than width; max stops the difference from wrapping
        // to a huge size_t.
        text.append(static_cast<std::size_t>(std::max(0, width - static_cast<int>(digits.size()))),
                    '0');
        text += digits;
    }
    return text;
}

}  // namespace

int VersionUtils::CompareVersions(std::string_view v1, std::string_view v2) {
    const std::vector<int32_t> p1 = ParsePieces(v1);
    const std::vector<int32_t> p2 = ParsePieces(v2);
    int32_t largest =
        std::max(*std::max_element(p1.begin(), p1.end()), *std::max_element(p2.begin(), p2.end()));
    const int width = DigitCount(largest);
    const std::string t1 = Join(p1, width);
    const std::string t2 = Join(p2, width);
    if (t1 == t2) {
        return p1.size() < p2.size() ? -1 : (p1.size() > p2.size() ? 1 : 0);
    }
    // "1.2.10" against "1.2.9" compares "010210" with "010209" and gives 1. "1.2" is a prefix of
    // "1.2.0" once joined, so it sorts lower.
    return t1 > t2 ? 1 : -1;
}

}  // namespace bz
