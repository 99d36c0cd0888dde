/*
 * Checks that version texts compare piece by piece as integers, so 1.2 comes before 1.10, and that
 * a longer version beats its own prefix.
 */
#include <gtest/gtest.h>

#include "numbers/VersionUtils.h"

namespace bz {

struct VersionCase {
    const char* v1;
    const char* v2;
    int expected;
};

TEST(VersionUtils, CompareVersions) {
    const VersionCase cases[] = {
        {"1.2", "1.10", -1}, {"1.9", "1.10", -1},    {"1.2", "1.2.0", -1},   {"1.2.0", "1.2", 1},
        {"2", "1.9", 1},     {"1.0", "1.0", 0},      {"10.0.1", "9.9.9", 1}, {" 1 .2", "1.2", 0},
        {"1.02", "1.2", 0},  {"0.9.12", "0.10", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionUtils::CompareVersions(c.v1, c.v2), c.expected) << c.v1 << " vs " << c.v2;
    }
}

TEST(VersionUtils, NonIntegerPieceIsAFormatError) {
    // Covers empty pieces and one too large for an int; the exception's type is left open.
    for (const char* bad : {"1.x", "1..2", "", "1.2.", "1.99999999999"}) {
        EXPECT_ANY_THROW(VersionUtils::CompareVersions(bad, "1.0")) << bad;
    }
}

}  // namespace bz
