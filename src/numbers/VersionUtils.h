// Ordering of dotted version texts such as "1.2.10".
#pragma once

#include <string_view>

namespace bz {

class VersionUtils final {
public:
    VersionUtils() = delete;

    // -1, 0 or 1. Every dot-separated piece must be a 32-bit integer, else FormatError
    // (OverflowError for one past the 32-bit range).
    static int CompareVersions(std::string_view v1, std::string_view v2);
};

}  // namespace bz
