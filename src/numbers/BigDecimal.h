// Exact decimal of unbounded size: an arbitrary-precision integer and a count of fractional digits.
#pragma once

#include <gmpxx.h>

#include <any>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "numbers/NumberErrors.h"

namespace bz {

// The value is UnscaledValue() / 10^GetDecimalCount(). Values are immutable; operations do not
// trim the scale except where noted (1.50 + 1.5 is 3.00). Division stops after 100 fractional
// digits (cut toward zero); conversion from a float takes its exact binary value.
//
// Errors: FormatError (Parse, also for texts past kMaxDigits), DivideByZeroError (Divide, and Pow
// of zero to a negative power), ArgumentError (NaN, infinity, untyped comparison), OverflowError
// (a result past the limits below). All derive from NumberError.
class BigDecimal final {
public:
    // Hostile input must not exhaust memory: no result may have (about) more digits than this in
    // its unscaled integer, nor a scale above it. Game values stay far below.
    static constexpr int32_t kMaxDigits = 1'000'000;
    // Fractional digits kept by Divide (and so by conversion from a float).
    static constexpr int32_t kDivisionDigits = 100;

    BigDecimal() = default;
    template <std::integral T>
    requires(!std::same_as<T, bool>) BigDecimal(T value) : value_(FromInteger(value)) {}
    explicit BigDecimal(const mpz_class& value) : value_(value) {}
    // The integer as unscaled value, decimals (>= 0, else ArgumentError) as scale.
    BigDecimal(mpz_class unscaled, int32_t decimals);
    // Exact value of the float; ArgumentError "Argument is not a number" / "Argument is infinity".
    explicit BigDecimal(double value);
    explicit BigDecimal(float value) : BigDecimal(static_cast<double>(value)) {}

    static const BigDecimal& Zero();
    static const BigDecimal& One();
    static const BigDecimal& MinusOne();
    // The locale's separator (see NumberLocale).
    static const std::string& DecimalSeparator();

    // Optional white space, optional sign, digits, any number of separators; the scale is the
    // count of characters after the first separator. FormatError otherwise.
    static BigDecimal Parse(std::string_view value);

    std::string ToString() const;
    // The first min(length, 32) characters of the text, read as a 32-bit float.
    float ToFloat() const;
    // Nearest double of the value (for display ratios; not part of exact arithmetic).
    double ToDouble() const;

    BigDecimal Clone() const { return *this; }
    int32_t GetDecimalCount() const { return scale_; }
    const mpz_class& UnscaledValue() const { return value_; }
    int Sign() const { return mpz_sgn(value_.get_mpz_t()); }

    BigDecimal Abs() const;
    BigDecimal Negate() const;

    static BigDecimal Add(const BigDecimal& left, const BigDecimal& right);
    static BigDecimal Subtract(const BigDecimal& left, const BigDecimal& right);
    // Unscaled values multiplied, scales added.
    static BigDecimal Multiply(const BigDecimal& left, const BigDecimal& right);
    // Smallest scale that holds the exact quotient, at most 100 (then cut toward zero).
    static BigDecimal Divide(const BigDecimal& dividend, const BigDecimal& divisor);
    // Repeated product; a negative exponent inverts the base first.
    static BigDecimal Pow(const BigDecimal& baseValue, const mpz_class& exponent);
    static BigDecimal Pow(const BigDecimal& baseValue, int64_t exponent);

    // Truncated toward zero.
    mpz_class GetWholePart() const;
    BigDecimal GetDecimals() const;
    BigDecimal IncreaseDecimals(int32_t decimals) const;
    BigDecimal TrimDecimals() const;
    BigDecimal MultiplyByTen() const;

    // Sign of left - right; the scale does not matter (1.50 compares equal to 1.5).
    static int Compare(const BigDecimal& left, const BigDecimal& right);
    int CompareTo(const BigDecimal& other) const { return Compare(*this, other); }
    // Absent (nullptr) compares as smaller: 1.
    int CompareTo(const BigDecimal* other) const;
    // The untyped comparison: an empty any gives 1, a BigDecimal compares, anything else is
    // ArgumentError "Argument must be of type BigDecimal".
    int CompareTo(const std::any& other) const;

    // Same unscaled value and same scale (1.50 is not equal to 1.5).
    bool Equals(const BigDecimal& other) const {
        return scale_ == other.scale_ && value_ == other.value_;
    }
    bool Equals(const BigDecimal* other) const { return other != nullptr && Equals(*other); }
    std::size_t GetHashCode() const;

    BigDecimal operator-() const { return Negate(); }
    BigDecimal& operator++();
    BigDecimal operator++(int);
    BigDecimal& operator--();
    BigDecimal operator--(int);

    friend BigDecimal operator+(const BigDecimal& a, const BigDecimal& b) { return Add(a, b); }
    friend BigDecimal operator-(const BigDecimal& a, const BigDecimal& b) { return Subtract(a, b); }
    friend BigDecimal operator*(const BigDecimal& a, const BigDecimal& b) { return Multiply(a, b); }
    friend BigDecimal operator/(const BigDecimal& a, const BigDecimal& b) { return Divide(a, b); }
    friend bool operator==(const BigDecimal& a, const BigDecimal& b) { return a.Equals(b); }
    friend bool operator<(const BigDecimal& a, const BigDecimal& b) { return Compare(a, b) < 0; }
    friend bool operator<=(const BigDecimal& a, const BigDecimal& b) { return Compare(a, b) <= 0; }
    friend bool operator>(const BigDecimal& a, const BigDecimal& b) { return Compare(a, b) > 0; }
    friend bool operator>=(const BigDecimal& a, const BigDecimal& b) { return Compare(a, b) >= 0; }

private:
    template <std::integral T>
    static mpz_class FromInteger(T value) {
        if constexpr (std::is_signed_v<T>) {
            return mpz_class(static_cast<long>(value));
        } else {
            return mpz_class(static_cast<unsigned long>(value));
        }
    }

    friend class BigNumber;
    struct Unchecked {};
    BigDecimal(mpz_class unscaled, int32_t decimals, Unchecked)
        : value_(std::move(unscaled)), scale_(decimals) {}

    mpz_class value_;
    int32_t scale_ = 0;
};

}  // namespace bz

template <>
struct std::hash<bz::BigDecimal> {
    std::size_t operator()(const bz::BigDecimal& value) const { return value.GetHashCode(); }
};
