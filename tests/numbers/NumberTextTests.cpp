/*
 * Checks the scientific form of a number and the global style that selects it for coin text.
 */
#include <gtest/gtest.h>

#include "numbers/NumberLocale.h"
#include "numbers/NumberText.h"

namespace bz {
namespace {

TEST(NumberText, ScientificKeepsThreeSignificantDigitsTruncated) {
    struct Case {
        const char* value;
        const char* text;
    };
    // Values below 1000 stay plain. Otherwise the exponent is three per unit plus the extra
    // leading digits: 45.6M gives 4.56e7.
    const Case cases[] = {
        {"999", "999"},        {"1000", "1.00e3"},   {"1234", "1.23e3"},
        {"12345", "1.23e4"},   {"999999", "9.99e5"}, {"1.239T", "1.23e12"},
        {"1.23aa", "1.23e93"}, {"45.6M", "4.56e7"},  {"-1.5K", "-1.50e3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberText::Scientific(BigNumber(c.value)), c.text) << c.value;
    }
    ScopedDecimalSeparator comma(",");
    EXPECT_EQ(NumberText::Scientific(BigNumber("1234")), "1,23e3");
}

TEST(NumberText, TheStyleChangesOnlyTheCoinText) {
    const BigNumber value("1.5B");
    NumberText::SetStyle(NumberStyle::Scientific);
    EXPECT_EQ(NumberText::Coins(value), "1.50e9");
    EXPECT_EQ(value.ToString(), "1.5B");
    // The style outlives the test, so it is set back for whatever runs next.
    NumberText::SetStyle(NumberStyle::Letters);
    EXPECT_EQ(NumberText::Coins(value), "1.5B");
}

}  // namespace
}  // namespace bz
