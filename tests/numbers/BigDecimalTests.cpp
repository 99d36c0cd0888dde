/*
 * Checks exact decimal arithmetic in which a number is a whole unscaled value plus a count of
 * decimals: 12.340 is 12340 with 3. Inputs mostly come from text and results are compared as text,
 * because the printed form shows the scale as well as the value. Parsing and printing both use the
 * separator held by NumberLocale, so expectations written with a point need the point to be in
 * force.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numbers/BigDecimal.h"
#include "numbers/NumberLocale.h"

namespace bz {
namespace {

// Throws FormatError on text that is not a number, which the parsing test relies on.
BigDecimal D(const char* text) {
    return BigDecimal::Parse(text);
}

std::string Threes(size_t n) {
    return std::string(n, '3');
}

TEST(BigDecimal, ScaleIsKeptByAddMultiplyAndIgnoredByCompare) {
    // A sum takes the larger scale, here 2. A product adds the scales: 15 times 20 is 300 with 1 +
    // 1 decimals, printed as 3.00.
    EXPECT_EQ((D("1.50") + D("1.5")).ToString(), "3.00");
    EXPECT_EQ((D("1.5") * D("2.0")).ToString(), "3.00");
    EXPECT_EQ(BigDecimal::Compare(D("1.50"), D("1.5")), 0);
    // Equality includes the scale but Compare does not, so a Compare result of 0 does not imply
    // Equals.
    EXPECT_FALSE(D("1.50").Equals(D("1.5")));
    EXPECT_NE(D("1.50"), D("1.5"));
    EXPECT_TRUE(D("-2") < D("-1.99"));
    EXPECT_EQ(D("12.340").UnscaledValue(), 12340);
    EXPECT_EQ(D("12.340").GetDecimalCount(), 3);
    EXPECT_EQ(D("12.340").ToString(), "12.340");
}

TEST(BigDecimal, DivisionGetsSmallestScaleOrCutsAtHundredDigits) {
    struct Case {
        const char* a;
        const char* b;
        std::string want;
    };
    // A quotient gets only the decimals it needs, so 10 / 4 has one and 6 / 3 none. One that does
    // not end is cut toward zero after 100 decimals, for negative values too. A zero dividend
    // loses its scale.
    const Case cases[] = {
        {"10", "4", "2.5"},
        {"2.5", "0.5", "5"},
        {"6", "3", "2"},
        {"3", "2", "1.5"},
        {"-7", "2", "-3.5"},
        {"1", "3", "0." + Threes(100)},
        {"-1", "3", "-0." + Threes(100)},
        {"2", "3", "0." + std::string(100, '6')},  // cut, not rounded up
        {"0.000", "7", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BigDecimal::Divide(D(c.a), D(c.b)).ToString(), c.want) << c.a << " / " << c.b;
    }
    EXPECT_THROW(BigDecimal::Divide(D("1"), D("0.00")), DivideByZeroError);
}

TEST(BigDecimal, FloatsConvertToTheirExactBinaryValue) {
    EXPECT_EQ(BigDecimal(0.1).ToString(),
              "0.1000000000000000055511151231257827021181583404541015625");
    // The double nearest to 0.1 is an odd integer over 2 to the power 55, which takes exactly 55
    // decimals to write out.
    EXPECT_EQ(BigDecimal(0.1).GetDecimalCount(), 55);
    EXPECT_EQ(BigDecimal(1.5).ToString(), "1.5");
    EXPECT_EQ(BigDecimal(3.0).GetDecimalCount(), 0);
    EXPECT_EQ(BigDecimal(-0.0).ToString(), "0");
    EXPECT_EQ(BigDecimal(1e300).GetDecimalCount(), 0);
    // The smallest subnormal has far more than 100 digits: cut toward zero.
    EXPECT_EQ(BigDecimal(std::numeric_limits<double>::denorm_min()).ToString(),
              "0." + std::string(100, '0'));
    EXPECT_EQ(BigDecimal(1.5f).ToString(), "1.5");
    // Caught by hand so that the message can be compared as well; FAIL is reached only if nothing
    // is thrown.
    try {
        BigDecimal(std::nan(""));
        FAIL();
    } catch (const ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Argument is not a number");
    }
    try {
        BigDecimal(-std::numeric_limits<double>::infinity());
        FAIL();
    } catch (const ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Argument is infinity");
    }
}

TEST(BigDecimal, ParseAcceptsSignSpacesAndSeparatorsOnly) {
    EXPECT_EQ(D(" -1.5 ").ToString(), "-0.15");  // the trailing space counts as a decimal
    EXPECT_EQ(D("+7").ToString(), "7");
    // The scale is the number of characters after the first separator. Three follow it here, the
    // second point included, so the digits 123 get 3 decimals. By the same count the space in the
    // line above turns 15 into 0.15.
    EXPECT_EQ(D("1.2.3").ToString(), "0.123");
    EXPECT_EQ(D("12345678901234567890123.5").UnscaledValue(),
              mpz_class("123456789012345678901235"));
    // Spaces are refused between sign and digits and between digits. The last entry is a
    // full-width digit, which is not accepted as a 1.
    for (const char* bad : {"", "-", ".", "1e5", "1,5", "- 1", "1 2", "0x10", "--1", "１"}) {
        EXPECT_THROW(D(bad), FormatError) << bad;
    }
    EXPECT_THROW(D(std::string(BigDecimal::kMaxDigits + 1, '9').c_str()), FormatError);
}

TEST(BigDecimal, LocaleSeparatorPrintsAndParses) {
    // Other tests parse with a point, so the comma must not outlast this scope.
    ScopedDecimalSeparator comma(",");
    EXPECT_EQ(BigDecimal(1.5).ToString(), "1,5");
    EXPECT_EQ(BigDecimal::Parse("1,5"), BigDecimal(mpz_class(15), 1));
    EXPECT_THROW(BigDecimal::Parse("1.5"), FormatError);
    EXPECT_FLOAT_EQ(BigDecimal::Parse("2,25").ToFloat(), 2.25f);
    EXPECT_THROW(NumberLocale::SetDecimalSeparator("5"), ArgumentError);
    EXPECT_THROW(NumberLocale::SetDecimalSeparator(""), ArgumentError);
}

TEST(BigDecimal, TextPadsAndToFloatReadsThirtyTwoCharacters) {
    EXPECT_EQ(BigDecimal(mpz_class(5), 3).ToString(), "0.005");
    EXPECT_EQ(BigDecimal(mpz_class(-300), 2).ToString(), "-3.00");
    EXPECT_EQ(BigDecimal(mpz_class(0), 1).ToString(), "0.0");
    // The quotient has 100 decimals, but "0." and 30 threes are more than a float can hold. In the
    // next check, 32 characters of a 1 with 60 zeros read as 1 with 31 zeros.
    EXPECT_FLOAT_EQ(BigDecimal::Divide(1, 3).ToFloat(), 1.0f / 3.0f);
    // Only the first 32 characters are read, whatever follows.
    EXPECT_FLOAT_EQ(BigDecimal(mpz_class("1" + std::string(60, '0')), 0).ToFloat(), 1e31f);
    EXPECT_DOUBLE_EQ(D("-12.5").ToDouble(), -12.5);
}

TEST(BigDecimal, WholePartDecimalsAndScaleHelpers) {
    // The whole part is cut toward zero, so both parts keep the sign and add up to -7.25 again.
    EXPECT_EQ(D("-7.25").GetWholePart(), -7);
    EXPECT_EQ(D("-7.25").GetDecimals().ToString(), "-0.25");
    // The argument is the scale to reach, not the number of zeros to add, and a target below the
    // current scale changes nothing.
    EXPECT_EQ(D("1.5").IncreaseDecimals(3).ToString(), "1.500");
    EXPECT_EQ(D("1.500").IncreaseDecimals(1).ToString(), "1.500");
    EXPECT_EQ(D("1.500").TrimDecimals().ToString(), "1.5");
    EXPECT_EQ(D("100").TrimDecimals().ToString(), "100");
    EXPECT_EQ(D("1.5").MultiplyByTen().ToString(), "15");
    EXPECT_EQ(D("15").MultiplyByTen().ToString(), "150");
    BigDecimal x = 5;
    EXPECT_EQ((x++).ToString(), "5");
    EXPECT_EQ((--x).ToString(), "5");
    EXPECT_EQ((-x).Abs(), x);
}

TEST(BigDecimal, PowInvertsNegativeExponentsAndStaysBounded) {
    // The base is inverted first: 0.001 squared is 0.000001, stored as 1 with 6 decimals.
    const BigDecimal p = BigDecimal::Pow(1000, -2);
    EXPECT_EQ(p.UnscaledValue(), 1);
    EXPECT_EQ(p.GetDecimalCount(), 6);
    EXPECT_EQ(BigDecimal::Pow(D("1.5"), 3).ToString(), "3.375");
    EXPECT_EQ(BigDecimal::Pow(D("7"), 0), BigDecimal::One());
    // The odd exponent does not fit in 64 bits, yet the result is simply -1, so a size limit on
    // the exponent alone would be wrong.
    EXPECT_EQ(BigDecimal::Pow(-1, mpz_class("1000000000000000000001")), BigDecimal::MinusOne());
    try {
        BigDecimal::Pow(D("0.0"), -1);
        FAIL();
    } catch (const DivideByZeroError& e) {
        EXPECT_STREQ(e.what(), "cannot raise zero to a negative power");
    }
    // The result would have about 30 million digits, so it is refused with an exception.
    EXPECT_THROW(BigDecimal::Pow(2, 100'000'000), OverflowError);
    EXPECT_THROW(BigDecimal::Pow(D("1.1"), mpz_class("99999999999999999999")), OverflowError);
}

TEST(BigDecimal, UntypedCompareAndAbsentValues) {
    // An empty value sorts below every number, as does the null pointer further down. A plain int
    // is refused rather than converted.
    EXPECT_EQ(D("1").CompareTo(std::any{}), 1);
    EXPECT_EQ(D("1").CompareTo(std::any{D("2")}), -1);
    try {
        D("1").CompareTo(std::any{1});
        FAIL();
    } catch (const ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Argument must be of type BigDecimal");
    }
    EXPECT_EQ(D("1").CompareTo(static_cast<const BigDecimal*>(nullptr)), 1);
    EXPECT_FALSE(D("1").Equals(static_cast<const BigDecimal*>(nullptr)));
    // Both have the value 150 with 2 decimals, so they are equal and must hash alike.
    EXPECT_EQ(D("1.50").GetHashCode(), BigDecimal(mpz_class(150), 2).GetHashCode());
}

}  // namespace
}  // namespace bz
