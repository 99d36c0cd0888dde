// Expression evaluator of the designers' calculator: + - * / and parentheses over coin texts.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "numbers/BigNumber.h"

namespace bz::calc {

// A broken expression (bad token, missing parenthesis, too long or too deep).
class SyntaxError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr size_t kMaxExpressionLength = 64 * 1024;
inline constexpr int kMaxDepth = 200;

// Literals are read as the game reads stored coins; float(TEXT) is a 64-bit float operand
// (TEXT with the locale separator). Throws SyntaxError or a NumberError.
BigNumber Evaluate(std::string_view expression);

// ToString(digits) of the value; with exact, also the mantissa's unscaled integer, its scale and
// the unit index, space-separated.
std::string Format(const BigNumber& value, bool exact, int digits = 5);

}  // namespace bz::calc
