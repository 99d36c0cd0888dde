/*
 * Checks arithmetic and text for numbers held as a decimal mantissa times a power of 1000, the
 * power being the unit index. Most tests parse short texts, run an operation and compare the
 * printed result, or all the stored parts where scale and unit index matter. Results are brought
 * back to a mantissa from 1 up to 1000 where they can be, so the expected strings pin both the
 * value and its form. Printing cuts and never rounds.
 */
#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

#include "numbers/BigNumber.h"
#include "numbers/NumberLocale.h"

namespace bz {
namespace {

// Follows the decimal separator in force at the call, so the same text may parse in one test and
// throw in another.
BigNumber N(const char* text) {
    return BigNumber::Parse(text);
}

// Text, unscaled mantissa, scale and unit index in one string, so a table row shows all four.
std::string Exact(const BigNumber& b) {
    return b.ToString() + " " + b.Number().UnscaledValue().get_str() + " " +
           std::to_string(b.Number().GetDecimalCount()) + " " + std::to_string(b.Digits());
}

TEST(BigNumber, ParseAndPrintExamples) {
    struct Case {
        const char* text;
        const char* exact;
    };
    // K, M, B and T are units 1 to 4, single letters start at a = 5 and doubled ones at aa = 31,
    // so k is 15 and zz is 56. Printing keeps at most five characters of the mantissa, with sign
    // and separator counted: 999.999 becomes 999.9.
    const Case cases[] = {
        {"1.5K", "1.5K 15 1 1"},
        {"1500", "1.5K 15 1 1"},
        {"0", "0 0 0 0"},
        {"999999", "999.9K 999999 3 1"},
        {"1000000", "1M 1 0 2"},
        {"-1500", "-1.5K -15 1 1"},
        {"1.2345678", "1.234 12345678 7 0"},
        {"12.3456M", "12.34M 123456 4 2"},
        {"5k", "5k 5 0 15"},    // lower-case k is a letter unit, not a thousand
        {"5X", "0.005 5 3 0"},  // unknown suffix: one unit below zero
        {"3aa", "3aa 3 0 31"},
        {"2zz", "2zz 2 0 56"},
        {"2Kk", "0.002 2 3 0"},
        {"0.50", "0.5 5 1 0"},
        {"0.0K", "0.0K 0 1 1"},
        {"5 K", "5K 5 0 1"},  // white space before the suffix belongs to the mantissa
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Exact(N(c.text)), c.exact) << c.text;
    }
    // An unknown letter suffix is accepted above, but a missing mantissa, a second sign, a
    // separator of another locale or a stray symbol must throw.
    for (const char* bad : {"", "K", "1.5.K K", "1e999999998", "--5", "1,5K", "5 K!"}) {
        EXPECT_THROW(N(bad), FormatError) << bad;
    }
}

TEST(BigNumber, ArithmeticExamples) {
    EXPECT_EQ(Exact(N("1.5K") - N("1.5K")), "0.0K 0 1 1");
    // The smaller unit is shifted to the larger: 0.500K - 1.200K = -0.700K. That is below one, so
    // it becomes -700.000 at unit 0, and the five-character cut leaves the bare point.
    EXPECT_EQ(Exact(N("500") - N("1.2K")), "-700. -700000 3 0");
    EXPECT_EQ((N("1M") - N("5")).ToString(), "999.9K");
    EXPECT_EQ((N("5") + N("1M")).ToString(), "1.000M");
    EXPECT_EQ(Exact(N("999.9K") + N("10")), "999.9K 999910 3 1");
    EXPECT_EQ((N("2K") * N("3K")).ToString(), "6M");
    EXPECT_EQ((N("6M") / N("3K")).ToString(), "2K");
    EXPECT_EQ((N("1.5K") * 2.0).ToString(), "3.0K");
    // The double 1.15 is taken at its exact binary value, slightly below 1.15, so the product
    // prints 11.49 and not 11.50.
    EXPECT_EQ(Exact(N("10") * 1.15),
              "11.49 11499999999999999111821580299874767661094665527343750 51 0");
    // Division stops at 100 decimals. 0.333...K is then multiplied by 1000 to return to unit 0,
    // which adds three zeros to the mantissa and leaves the scale at 100.
    const BigNumber third = N("1K") / 3.0;
    EXPECT_EQ(third.ToString(), "333.3");
    EXPECT_EQ(third.Number().GetDecimalCount(), 100);
    EXPECT_EQ(third.Number().UnscaledValue().get_str(), std::string(100, '3') + "000");
    EXPECT_EQ((N("1.5K") + 250.0).ToString(), "1.750K");
    EXPECT_EQ((N("1K") - 0.5).ToString(), "999.5");
    BigNumber c = N("999");
    EXPECT_EQ((++c).ToString(), "1K");
    // Postfix returns the old 1K. The stored value becomes 1.000K - 0.001K = 0.999K, rescaled to
    // 999.000.
    EXPECT_EQ((c--).ToString(), "1K");
    EXPECT_EQ(Exact(c), "999.0 999000 3 0");
}

// A double brings all its binary digits, so 0.1 has 55 decimals. Both setters normalise again:
// -1500 set at unit 2 moves to unit 3 and prints as -1.5B.
TEST(BigNumber, ConstructionFromPartsNormalises) {
    EXPECT_EQ(BigNumber(0.1, 0).ToString(), "0.100");
    EXPECT_EQ(BigNumber(0.1, 0).Number().GetDecimalCount(), 55);
    EXPECT_EQ(Exact(BigNumber(0.5, 1)), "500.0 5000 1 0");
    EXPECT_EQ(BigNumber(1.1, 1).ToString(), "1.100K");
    EXPECT_EQ(Exact(BigNumber(1500.0, 0)), "1.5K 15 1 1");
    EXPECT_EQ(Exact(BigNumber()), "0 0 0 0");
    EXPECT_EQ(Exact(BigNumber(0.0, 1)), "0K 0 0 1");  // zero keeps its unit index
    BigNumber b(2.0, 0);
    b.SetDigits(2);
    EXPECT_EQ(b.ToString(), "2M");
    b.SetNumber(-1500.0);
    EXPECT_EQ(Exact(b), "-1.5B -15 1 3");
    EXPECT_THROW(BigNumber(std::numeric_limits<double>::quiet_NaN(), 0), ArgumentError);
}

// Subtracting equal values keeps the scale and unit of the operands, and such a result answers
// false to all three sign questions. Only the plain zero passes IsZero here.
TEST(BigNumber, ZeroWithScaleIsNeitherZeroNorSigned) {
    const BigNumber z = N("1.5K") - N("1.5K");
    EXPECT_FALSE(z.IsZero());
    EXPECT_FALSE(z.IsPositive());
    EXPECT_FALSE(z.IsNegative());
    EXPECT_TRUE(N("0").IsZero());
    // Compared as zero from its own side; a signed value orders it by unit index.
    EXPECT_EQ(z.CompareTo(N("5")), -1);
    EXPECT_EQ(z.CompareTo(N("-5")), 1);
    EXPECT_EQ(N("5").CompareTo(z), -1);
}

TEST(BigNumber, CompareByUnitThenMantissaAndEqualsByScale) {
    EXPECT_EQ(N("1.50").CompareTo(N("1.5")), 0);
    EXPECT_FALSE(N("1.50").Equals(N("1.5")));
    EXPECT_FALSE(N("1.50") == N("1.5"));
    EXPECT_TRUE(N("1.5K") == N("1500"));
    EXPECT_TRUE(N("1.5K") > N("999"));
    EXPECT_TRUE(N("-1.5K") < N("-999"));
    EXPECT_TRUE(N("2M") >= N("1.999M"));
    EXPECT_TRUE(N("-1") < N("0"));
    EXPECT_EQ(N("0").CompareTo(N("0")), 0);
    EXPECT_EQ(N("1").CompareTo(static_cast<const BigNumber*>(nullptr)), 1);
    EXPECT_FALSE(N("1").Equals(static_cast<const BigNumber*>(nullptr)));
    std::unordered_set<BigNumber> set{N("1.5K"), N("1500"), N("1.50K")};
    EXPECT_EQ(set.size(), 2u);
}

TEST(BigNumber, AbsentOperandsAndDivisionByZero) {
    const BigNumber a = N("2K");
    // The absent zero sits at unit 0, so the sum carries its shifted scale.
    EXPECT_EQ(Exact(BigNumber::Sum(nullptr, a)), "2.000K 2000 3 1");
    EXPECT_EQ(BigNumber::Difference(nullptr, a).ToString(), "-2.00K");
    EXPECT_TRUE(BigNumber::Product(nullptr, a).IsZero());
    // The member forms return the value unchanged for a null operand, even for Multiply, whereas
    // the static Product counts null as zero. Equality includes the scale, so Plus must not shift
    // it as Sum does.
    EXPECT_EQ(a.Plus(static_cast<const BigNumber*>(nullptr)), a);
    EXPECT_EQ(a.Multiply(static_cast<const BigNumber*>(nullptr)), a);
    EXPECT_THROW(a.Divide(static_cast<const BigNumber*>(nullptr)), DivideByZeroError);
    // The divisor check has to catch a zero with a unit as well, though IsZero is false for such a
    // value.
    EXPECT_THROW(a / N("0.0K"), DivideByZeroError);
    EXPECT_THROW(a / 0.0, DivideByZeroError);
    EXPECT_THROW(a * std::numeric_limits<double>::infinity(), ArgumentError);
}

// Expanding 1.5K keeps the one decimal and gives 1500.0. A zero at unit -2 gains three decimals
// per unit, hence 6. The argument of ToString limits mantissa characters, not digits, so a width
// of 1 leaves just the minus sign.
TEST(BigNumber, ToDecimalAndDigitCount) {
    EXPECT_EQ(N("1.5K").ToDecimal().ToString(), "1500.0");
    EXPECT_EQ(N("12.340").ToDecimal().ToString(), "12.340");
    EXPECT_EQ(BigNumber(0.0, -2).ToDecimal().GetDecimalCount(), 6);
    EXPECT_EQ(N("1.234567M").ToString(8), "1.234567M");
    EXPECT_EQ(N("1.5K").ToString(0), "K");
    EXPECT_EQ(N("-1.5K").ToString(1), "-K");
}

// Beyond zz the suffix is e and three times the unit index: 57 gives e171. An exponent must
// therefore be a multiple of three to be read back, which 170 is not.
TEST(BigNumber, UnitsPastTheTableUseAPowerOfTen) {
    const BigNumber big = N("1.5zz") * N("1K");
    EXPECT_EQ(big.Digits(), 57);
    EXPECT_EQ(big.ToString(), "1.5e171");
    // The stored coin text must read back, past the table too.
    EXPECT_TRUE(N(big.ToString().c_str()).Equals(big));
    EXPECT_EQ(BigNumber(0.0, -1).ToString(), "0e-3");
    EXPECT_EQ(N("0e-3").Digits(), -1);
    EXPECT_EQ(N("2500e171").ToString(), "2.5e174");
    EXPECT_THROW(N("1.5e170"), FormatError);
    EXPECT_THROW(N("x1e171"), FormatError);
    EXPECT_EQ(BigNumber(1e300, 0).Digits(), 100);
}

// Aligning or expanding the largest unit index would need billions of digits, so these calls must
// throw before allocating them.
TEST(BigNumber, HostileSizesFailInsteadOfGrowing) {
    BigNumber huge(1.0, std::numeric_limits<int32_t>::max());
    EXPECT_THROW(huge * N("1K"), OverflowError);
    EXPECT_THROW(huge + N("1"), OverflowError);
    EXPECT_THROW(huge.ToDecimal(), OverflowError);
    // A long digit string is fine and lands on a large unit index.
    const BigNumber longText = N(("1" + std::string(3000, '0')).c_str());
    EXPECT_EQ(longText.Digits(), 1000);
    EXPECT_EQ(longText.ToString(), "1e3000");
    BigNumber tiny(1.0, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Exact(tiny), "0 0 0 0");  // cut to nothing long before the unit index is back
}

// The separator applies to parsing and printing alike, so text with a point is refused while the
// comma is in force.
TEST(BigNumber, CommaLocaleRoundTrips) {
    ScopedDecimalSeparator comma(",");
    EXPECT_EQ(N("1,5K").ToString(), "1,5K");
    EXPECT_EQ(Exact(N("500") - N("1,2K")), "-700, -700000 3 0");
    EXPECT_EQ((N("10") * 1.15).ToString(), "11,49");
    EXPECT_THROW(N("1.5K"), FormatError);
}

TEST(BigNumber, PrintedTextReadsBackAsItsTruncatedValue) {
    // Compares printed forms because the cut loses digits: -12.34M prints as -12.3M, and that
    // shorter text must then be stable.
    for (const char* text : {"1.5K", "999.9K", "-12.34M", "0.005", "3.0aa", "500.0", "0.0K"}) {
        const BigNumber b = N(text);
        EXPECT_EQ(N(b.ToString().c_str()).ToString(), b.ToString()) << text;
    }
    EXPECT_EQ(Exact(N((N("1K") / 3.0).ToString().c_str())), "333.3 3333 1 0");
}

}  // namespace
}  // namespace bz
