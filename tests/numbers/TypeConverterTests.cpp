/*
 * Checks how TypeConverter turns text and stored JSON values into numbers, bools, strings, lists
 * and BigNumber. The Get functions parse text strictly and throw FormatError for a malformed text
 * and OverflowError for a number out of range. DOConvert picks the conversion from its template
 * type: given text it reads a table cell, and given a json value it converts loosely between
 * kinds. In the loose form a pair of kinds with no conversion gives the type's default, while a
 * bad or too large value still throws.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "numbers/NumberLocale.h"
#include "numbers/TypeConverter.h"

namespace bz {

using json = nlohmann::json;

TEST(TypeConverter, Integers) {
    struct Case {
        const char* text;
        int64_t value;
    };
    // Blanks around the number and a leading plus are accepted, and both ends of the 32-bit range
    // must still pass through GetIntNum.
    for (const Case& c : {Case{"7", 7}, Case{" -12 ", -12}, Case{"+3", 3}, Case{"0", 0},
                          Case{"2147483647", 2147483647}, Case{"-2147483648", -2147483648LL}}) {
        EXPECT_EQ(TypeConverter::GetIntNum(c.text), c.value) << c.text;
        EXPECT_EQ(TypeConverter::GetLongNum(c.text), c.value) << c.text;
    }
    EXPECT_EQ(TypeConverter::GetLongNum("-9223372036854775808"),
              std::numeric_limits<int64_t>::min());
    // Blanks inside the text, a sign without digits, a fraction and a hex prefix are all
    // malformed, which is a different error from being too large.
    for (const char* bad : {"", " ", "1.5", "abc", "1 2", "--1", "+", "0x10"}) {
        EXPECT_THROW(TypeConverter::GetIntNum(bad), FormatError) << bad;
        EXPECT_THROW(TypeConverter::GetLongNum(bad), FormatError) << bad;
    }
    // One past either end of the 32-bit range: the text is well formed, so the error is
    // OverflowError and not FormatError.
    EXPECT_THROW(TypeConverter::GetIntNum("2147483648"), OverflowError);
    EXPECT_THROW(TypeConverter::GetIntNum("-2147483649"), OverflowError);
    EXPECT_THROW(TypeConverter::GetLongNum("9223372036854775808"), OverflowError);
    EXPECT_THROW(TypeConverter::GetLongNum("99999999999999999999999"), OverflowError);
}

TEST(TypeConverter, Bools) {
    EXPECT_TRUE(TypeConverter::GetBoolValue("True"));
    // Case is ignored and surrounding blanks, tabs included, are trimmed.
    EXPECT_TRUE(TypeConverter::GetBoolValue(" tRUE\t"));
    EXPECT_FALSE(TypeConverter::GetBoolValue("FALSE"));
    // Only the two words count as text. A "1" is refused here, although a stored JSON number
    // converts to bool.
    for (const char* bad : {"", "1", "yes", "Truee"}) {
        EXPECT_THROW(TypeConverter::GetBoolValue(bad), FormatError) << bad;
    }
}

TEST(TypeConverter, FloatsFollowTheLocaleSeparator) {
    EXPECT_DOUBLE_EQ(TypeConverter::GetDoubleNum(" 1.5 "), 1.5);
    EXPECT_DOUBLE_EQ(TypeConverter::GetDoubleNum("-.25"), -0.25);
    EXPECT_DOUBLE_EQ(TypeConverter::GetDoubleNum("3."), 3.0);
    EXPECT_DOUBLE_EQ(TypeConverter::GetDoubleNum("1e3"), 1000.0);
    EXPECT_DOUBLE_EQ(TypeConverter::GetDoubleNum("2.5E-1"), 0.25);
    EXPECT_FLOAT_EQ(TypeConverter::GetFloatNum("0.1"), 0.1f);
    // Too small and too large differ: an underflow quietly becomes zero, an overflow throws.
    EXPECT_DOUBLE_EQ(TypeConverter::GetDoubleNum("1e-400"), 0.0);
    EXPECT_THROW(TypeConverter::GetDoubleNum("1e400"), OverflowError);
    // 1e39 fits a double but lies above the largest float, about 3.4e38, so the float reader needs
    // a range check of its own.
    EXPECT_THROW(TypeConverter::GetFloatNum("1e39"), OverflowError);
    EXPECT_FLOAT_EQ(TypeConverter::GetFloatNum("1e-50"), 0.0f);
    for (const char* bad : {"", ".", "1.2.3", "e5", "1e", "1,5", "NaN", "inf", "1.5x"}) {
        EXPECT_THROW(TypeConverter::GetDoubleNum(bad), FormatError) << bad;
    }
    {
        // The separator is replaced, not added to: while the comma is in force "1,5" parses and
        // "1.5" becomes malformed, the reverse of the checks above. The braces end the object's
        // scope before the test does.
        ScopedDecimalSeparator comma(",");
        EXPECT_DOUBLE_EQ(TypeConverter::GetDoubleNum("1,5"), 1.5);
        EXPECT_FLOAT_EQ(TypeConverter::GetFloatNum("-0,5"), -0.5f);
        EXPECT_THROW(TypeConverter::GetDoubleNum("1.5"), FormatError);
    }
}

TEST(TypeConverter, Lists) {
    // An empty text is an empty list, not a list with one empty piece that would then fail to
    // parse.
    EXPECT_TRUE(TypeConverter::GetIntListNum("").empty());
    EXPECT_EQ(TypeConverter::GetIntListNum("3"), (std::vector<int32_t>{3}));
    EXPECT_EQ(TypeConverter::GetIntListNum("1#2"), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(TypeConverter::GetLongListNum("5#-6"), (std::vector<int64_t>{5, -6}));
    EXPECT_EQ(TypeConverter::GetDoubleListNum("0.5#2"), (std::vector<double>{0.5, 2.0}));
    EXPECT_EQ(TypeConverter::GetFloatListNum("0.5"), (std::vector<float>{0.5f}));
    EXPECT_EQ(TypeConverter::GetBoolListNum("true#False"), (std::vector<bool>{true, false}));
    EXPECT_EQ(TypeConverter::GetStringListNum("a<comma>b#c"),
              (std::vector<std::string>{"a<comma>b", "c"}));
    // A lone separator has an empty piece on either side. For strings these are valid elements,
    // while the empty middle piece of "1##2" is no integer and throws.
    EXPECT_EQ(TypeConverter::GetStringListNum("#"), (std::vector<std::string>{"", ""}));
    EXPECT_THROW(TypeConverter::GetIntListNum("1##2"), FormatError);
}

TEST(TypeConverter, BigNumbers) {
    const BigNumber onePointFiveM(1.5, 2);
    EXPECT_EQ(TypeConverter::GetBigNumber("1.5#2").CompareTo(onePointFiveM), 0);
    // Pieces after the second are ignored, so the 9 changes nothing.
    EXPECT_EQ(TypeConverter::GetBigNumber("1.5#2#9").CompareTo(onePointFiveM), 0);
    EXPECT_EQ(TypeConverter::GetBigNumber("1.5M").CompareTo(onePointFiveM), 0);
    EXPECT_TRUE(TypeConverter::GetBigNumber("").IsZero());
    EXPECT_THROW(TypeConverter::GetBigNumber("x#2"), FormatError);

    // In a list the # separates whole numbers, so their size is written with a letter here rather
    // than as a second piece.
    const auto list = TypeConverter::GetBigNumberListNum("1.5M#3K");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].ToString(), "1.5M");
    EXPECT_EQ(list[1].ToString(), "3K");
    // No empty-text shortcut here, unlike the plain lists: one zero.
    ASSERT_EQ(TypeConverter::GetBigNumberListNum("").size(), 1u);
}

TEST(TypeConverter, CellFormByType) {
    // A plain string cell has its <comma> marks turned into commas, whereas the string list below
    // keeps them as written.
    EXPECT_EQ(TypeConverter::DOConvert<std::string>("a<comma>b"), "a,b");
    EXPECT_EQ(TypeConverter::DOConvert<std::string>("<comma><comma>"), ",,");
    EXPECT_EQ(TypeConverter::DOConvert<std::vector<std::string>>("a<comma>b"),
              (std::vector<std::string>{"a<comma>b"}));
    EXPECT_EQ(TypeConverter::DOConvert<int32_t>(" 4"), 4);
    EXPECT_EQ(TypeConverter::DOConvert<int64_t>(std::string("40")), 40);
    EXPECT_TRUE(TypeConverter::DOConvert<bool>("TRUE"));
    EXPECT_DOUBLE_EQ(TypeConverter::DOConvert<double>("0.5"), 0.5);
    EXPECT_FLOAT_EQ(TypeConverter::DOConvert<float>("0.5"), 0.5f);
    EXPECT_EQ(TypeConverter::DOConvert<std::vector<int64_t>>("1#2").size(), 2u);
    EXPECT_EQ(TypeConverter::DOConvert<BigNumber>("2K").ToString(), "2K");
    EXPECT_EQ(TypeConverter::DOConvert<std::vector<BigNumber>>("2K#3").size(), 2u);
}

TEST(TypeConverter, LooseFormFromStoredValues) {
    EXPECT_EQ(TypeConverter::DOConvert<int32_t>(json(int64_t{7})), 7);
    // The JSON library parses a non-negative integer as unsigned, while the int64_t above is held
    // as signed, so both kinds need a branch.
    EXPECT_EQ(TypeConverter::DOConvert<int32_t>(json::parse("7")), 7);  // read back unsigned
    EXPECT_EQ(TypeConverter::DOConvert<int32_t>(json("7")), 7);
    EXPECT_EQ(TypeConverter::DOConvert<int64_t>(json(-3)), -3);
    EXPECT_EQ(TypeConverter::DOConvert<int32_t>(json(true)), 1);
    // A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Rounding halves up would give
    // 3 for the first.
    EXPECT_EQ(TypeConverter::DOConvert<int32_t>(json(2.5)), 2);  // half to even
    EXPECT_EQ(TypeConverter::DOConvert<int32_t>(json(3.5)), 4);
    EXPECT_TRUE(TypeConverter::DOConvert<bool>(json(5)));
    EXPECT_FALSE(TypeConverter::DOConvert<bool>(json(0)));
    EXPECT_TRUE(TypeConverter::DOConvert<bool>(json("True")));
    EXPECT_DOUBLE_EQ(TypeConverter::DOConvert<double>(json(3)), 3.0);
    EXPECT_EQ(TypeConverter::DOConvert<std::string>(json(12)), "12");
    EXPECT_EQ(TypeConverter::DOConvert<std::string>(json(false)), "False");
    // Already text: returned as stored.
    EXPECT_EQ(TypeConverter::DOConvert<std::string>(json("a<comma>b")), "a<comma>b");
    // Text inside a JSON value goes through the same forms as a cell, so mantissa 1.5 with
    // exponent 2 prints as 1.5M.
    EXPECT_EQ(TypeConverter::DOConvert<BigNumber>(json("1.5#2")).ToString(), "1.5M");
}

TEST(TypeConverter, LooseFormUndefinedGivesDefaultOtherErrorsThrow) {
    // Null, or a kind with no path to the target such as an array to bool, gives zero, false or
    // empty instead of an error.
    EXPECT_EQ(TypeConverter::DOConvert<int32_t>(json()), 0);
    EXPECT_FALSE(TypeConverter::DOConvert<bool>(json::array({1})));
    EXPECT_EQ(TypeConverter::DOConvert<std::string>(json::object()), "");
    EXPECT_TRUE(TypeConverter::DOConvert<std::vector<int32_t>>(json(5)).empty());
    EXPECT_TRUE(TypeConverter::DOConvert<BigNumber>(json(5)).IsZero());

    EXPECT_THROW(TypeConverter::DOConvert<int32_t>(json(int64_t{1} << 40)), OverflowError);
    // 2^63 is one above the largest int64_t, so a cast through a signed 64-bit value would turn it
    // negative before the range check.
    EXPECT_THROW(TypeConverter::DOConvert<int32_t>(json(uint64_t{1} << 63)), OverflowError);
    EXPECT_THROW(TypeConverter::DOConvert<int64_t>(json(1e30)), OverflowError);
    EXPECT_THROW(TypeConverter::DOConvert<int32_t>(json("seven")), FormatError);
}

}  // namespace bz
