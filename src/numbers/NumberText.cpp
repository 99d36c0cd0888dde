/*
 * Writes coin amounts in the style held in one atomic, process-wide setting. Scientific text is
 * made from the printed mantissa rather than by arithmetic: its digits are collected, the exponent
 * is worked out from their position, and the first three significant ones are kept.
 */
#include "numbers/NumberText.h"

#include <atomic>
#include <cctype>

#include "numbers/NumberLocale.h"

namespace bz {
namespace {

std::atomic<NumberStyle> gStyle{NumberStyle::Letters};

}  // namespace

NumberStyle NumberText::Style() {
    return gStyle.load();
}

void NumberText::SetStyle(NumberStyle style) {
    gStyle.store(style);
}

std::string NumberText::Coins(const BigNumber& value) {
    return Style() == NumberStyle::Scientific ? Scientific(value) : value.ToString();
}

std::string NumberText::Scientific(const BigNumber& value) {
    if (value.Digits() <= 0) {
        return value.ToString();
    }
    // The mantissa is below 1000: its whole digits say how far the point moves.
    const std::string mantissa = value.Number().ToString();
    std::string digits;
    int whole = 0;
    bool inFraction = false;
    for (char c : mantissa) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (!inFraction) {
                ++whole;
            }
            digits.push_back(c);
        } else if (c != '-') {
            // Any character that is neither a digit nor a minus ends the whole part, so every
            // locale separator works, even one of several bytes.
            inFraction = true;
        }
    }
    // Leading zeros (a mantissa such as 0.5 after a subtraction) do not count.
    std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return "0";
    }
    // Each unit step is worth three powers of ten. Mantissa 12.345 at Digits() 2 gives 6 + 2 - 1 -
    // 0 = 7, so "1.23e7"; mantissa 0.5 there gives 6 + 1 - 1 - 1 = 5, so "5.00e5".
    const int exponent = 3 * value.Digits() + whole - 1 - static_cast<int>(first);
    digits = digits.substr(first);
    while (digits.size() < 3) {
        digits.push_back('0');
    }
    std::string out = value.IsNegative() ? "-" : "";
    out.push_back(digits[0]);
    out += NumberLocale::DecimalSeparator();
    out += digits.substr(1, 2);
    out += "e" + std::to_string(exponent);
    return out;
}

}  // namespace bz
