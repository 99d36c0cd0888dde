#include <gtest/gtest.h>

#include "calc/Calculator.h"
#include "numbers/NumberLocale.h"

namespace bz::calc {
namespace {

std::string Eval(const char* expression, bool exact = false) {
    return Format(Evaluate(expression), exact);
}

TEST(Calculator, EvaluatesLikeTheGame) {
    struct Case {
        const char* expression;
        const char* text;
    };
    const Case cases[] = {
        {"1.5K - 1.5K", "0.0K"}, {"1.5K + 250", "1.750K"},
        {"1M - 5", "999.9K"},    {"10 * float(1.15)", "11.49"},
        {"2K * 3K", "6M"},       {"500 - 1.2K", "-700."},
        {"1 + 2 * 3", "7"},      {"(1 + 2) * 3", "9"},
        {"8 / 2 / 2", "2"},      {"10 - 2 - 3", "5"},
        {"-5 + 3", "-2"},        {"2 * -3", "-6"},
        {"(-1.5K)", "-1.5K"},    {"5k", "5k"},
        {"5X", "0.005"},         {"12.340", "12.34"},
        {"float(0.5)", "0.5"},   {"float(1.5) + 1", "2.5"},
        {"  3  *(  2 )", "6"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(c.expression), c.text) << c.expression;
    }
    EXPECT_EQ(Eval("1K / float(3.0)", true), "333.3 " + std::string(100, '3') + "000 100 0");
    EXPECT_EQ(Eval("10 * float(1.15)", true),
              "11.49 11499999999999999111821580299874767661094665527343750 51 0");
    EXPECT_EQ(Format(Evaluate("1.234567M"), false, 8), "1.234567M");
}

TEST(Calculator, FloatOnTheRightUsesTheFloatOperators) {
    // 1K * float(1.5) keeps the K unit and the float's scale; 1K * 1.5 goes through BigNumber.
    EXPECT_EQ(Eval("1K * float(1.5)", true), "1.5K 15 1 1");
    EXPECT_EQ(Eval("1K + float(0.5)", true), "1.000K 10005 4 1");
}

TEST(Calculator, ErrorsAreTypedAndNeverCrash) {
    EXPECT_THROW(Evaluate("1 / 0"), DivideByZeroError);
    EXPECT_THROW(Evaluate("1 / float(0.0)"), DivideByZeroError);
    EXPECT_THROW(Evaluate("1,5"), FormatError);
    EXPECT_THROW(Evaluate("float(nan)"), ArgumentError);
    for (const char* broken : {"", "1 +", "(1", "1)", "* 2", "- 5", "float(1.5", "float(x)", "1 2",
                               "--5", "float(1e999)"}) {
        EXPECT_THROW(Evaluate(broken), SyntaxError) << broken;
    }
    EXPECT_THROW(Evaluate(std::string(10000, '(') + "1" + std::string(10000, ')')), SyntaxError);
    EXPECT_THROW(Evaluate(std::string(kMaxExpressionLength + 1, '1')), SyntaxError);
}

TEST(Calculator, CommaLocale) {
    ScopedDecimalSeparator comma(",");
    EXPECT_EQ(Eval("1,5K * float(2,0)"), "3,0K");
    EXPECT_THROW(Evaluate("float(2.0)"), SyntaxError);
}

}  // namespace
}  // namespace bz::calc
