// The idle-game number of every coin amount: an exact decimal mantissa times 1000^unit index.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "numbers/BigDecimal.h"

namespace bz {

// Value = Number() x 1000^Digits(). Every operation returns a normalised new value (mantissa in
// [1, 1000) above unit index 0, below 1000 at index 0); a mantissa that is numerically zero keeps
// its scale and unit index, so 1.5K - 1.5K prints "0.0K". Text: at most five mantissa characters
// (truncated, never rounded) and a suffix from NOTATIONS; ToString() is also the stored form and
// Parse reads every text it writes.
//
// Errors (all NumberError, see NumberErrors.h): FormatError from Parse, DivideByZeroError from
// division by a zero mantissa, by 0.0 or by an absent divisor, ArgumentError for NaN / infinity,
// OverflowError when a unit index leaves the 32-bit range or a mantissa passes
// BigDecimal::kMaxDigits.
class BigNumber final {
public:
    static constexpr std::size_t kNotationCount = 57;
    // Unit suffixes by unit index: "", K, M, B, T, a..z, aa..zz.
    static const std::array<std::string, kNotationCount>& NOTATIONS();

    static const BigNumber& Zero();
    static const BigNumber& One();
    static const BigNumber& MinusOne();

    // Zero from the float 0.0 at unit index 0.
    BigNumber();
    // Construction from parts: the exact value of n at unit index d, normalised.
    explicit BigNumber(double n, int32_t d = 0);
    // A mantissa and unit index, normalised.
    BigNumber(BigDecimal number, int32_t d);
    // Same as Parse.
    explicit BigNumber(std::string_view raw);

    // Mantissa (optional sign, digits, one locale separator) and an optional trailing letter
    // suffix looked up case-sensitively in NOTATIONS ("k" is index 15; an unknown suffix counts
    // as index -1, i.e. divides by 1000). Also reads the power form ToString writes past "zz"
    // ("1.5e171"; the power must be a multiple of 3). FormatError on a bad mantissa.
    static BigNumber Parse(std::string_view raw);

    const BigDecimal& Number() const { return number; }
    int32_t Digits() const { return digits; }

    // Same mantissa (same scale) and unit index, not normalised again.
    BigNumber Clone() const { return *this; }
    void SetDigits(int32_t d);
    void SetNumber(double n);

    // An absent (nullptr) left operand counts as zero; an absent divisor is DivideByZeroError.
    static BigNumber Sum(const BigNumber& a, const BigNumber& b);
    static BigNumber Sum(const BigNumber* a, const BigNumber& b);
    static BigNumber Difference(const BigNumber& a, const BigNumber& b);
    static BigNumber Difference(const BigNumber* a, const BigNumber& b);
    static BigNumber Product(const BigNumber& a, const BigNumber& b);
    static BigNumber Product(const BigNumber* a, const BigNumber& b);
    static BigNumber Quotient(const BigNumber& a, const BigNumber& b);
    static BigNumber Quotient(const BigNumber* a, const BigNumber* b);

    // An absent (nullptr) right operand returns a copy of this value.
    BigNumber Plus(const BigNumber& b) const { return Sum(*this, b); }
    BigNumber Plus(const BigNumber* b) const { return b ? Sum(*this, *b) : *this; }
    BigNumber Minus(const BigNumber& b) const { return Difference(*this, b); }
    BigNumber Minus(const BigNumber* b) const { return b ? Difference(*this, *b) : *this; }
    BigNumber Multiply(const BigNumber& b) const { return Product(*this, b); }
    BigNumber Multiply(const BigNumber* b) const { return b ? Product(*this, *b) : *this; }
    BigNumber Divide(const BigNumber& b) const { return Quotient(*this, b); }
    BigNumber Divide(const BigNumber* b) const { return Quotient(this, b); }
    // Mantissa times / divided by the exact value of x; the unit index is unchanged.
    BigNumber Multiply(double x) const;
    BigNumber Divide(double x) const;

    bool IsPositive() const { return number.Sign() > 0; }
    bool IsNegative() const { return number.Sign() < 0; }
    // Zero with scale 0 only: 0.0K is neither zero, positive nor negative.
    bool IsZero() const { return number.Sign() == 0 && number.GetDecimalCount() == 0; }

    // -1, 0 or 1: sign first, then unit index, then mantissa. A zero with a scale (0.0K) is
    // neither zero nor signed here, so it is ordered by its unit index against a signed value.
    int CompareTo(const BigNumber& other) const;
    // Absent (nullptr) other: 1.
    int CompareTo(const BigNumber* other) const { return other ? CompareTo(*other) : 1; }
    // Same unit index and same mantissa, scale included (1.50 and 1.5 differ).
    bool Equals(const BigNumber& other) const {
        return digits == other.digits && number.Equals(other.number);
    }
    bool Equals(const BigNumber* other) const { return other != nullptr && Equals(*other); }
    std::size_t GetHashCode() const;

    // Number() x 1000^Digits() as a plain decimal.
    BigDecimal ToDecimal() const;
    // The mantissa's first five characters (sign and separator count) and the suffix. A unit
    // index outside 0..56 has no suffix: it prints as the truncated mantissa, "e" and the
    // power of ten (3 x index), e.g. "1.5e171", which Parse reads back.
    std::string ToString() const { return ToString(5); }
    // The same with n mantissa characters (n below 0 counts as 0).
    std::string ToString(int n) const;

    BigNumber& operator++();
    BigNumber operator++(int);
    BigNumber& operator--();
    BigNumber operator--(int);

    friend BigNumber operator+(const BigNumber& a, const BigNumber& b) { return Sum(a, b); }
    friend BigNumber operator-(const BigNumber& a, const BigNumber& b) { return Difference(a, b); }
    friend BigNumber operator*(const BigNumber& a, const BigNumber& b) { return Product(a, b); }
    friend BigNumber operator/(const BigNumber& a, const BigNumber& b) { return Quotient(a, b); }
    // x is first built as BigNumber(x, 0).
    friend BigNumber operator+(const BigNumber& a, double x) { return Sum(a, BigNumber(x, 0)); }
    friend BigNumber operator-(const BigNumber& a, double x) {
        return Difference(a, BigNumber(x, 0));
    }
    friend BigNumber operator*(const BigNumber& a, double x) { return a.Multiply(x); }
    friend BigNumber operator/(const BigNumber& a, double x) { return a.Divide(x); }

    friend bool operator==(const BigNumber& a, const BigNumber& b) { return a.Equals(b); }
    friend bool operator<(const BigNumber& a, const BigNumber& b) { return a.CompareTo(b) < 0; }
    friend bool operator<=(const BigNumber& a, const BigNumber& b) { return a.CompareTo(b) <= 0; }
    friend bool operator>(const BigNumber& a, const BigNumber& b) { return a.CompareTo(b) > 0; }
    friend bool operator>=(const BigNumber& a, const BigNumber& b) { return a.CompareTo(b) >= 0; }

private:
    struct Raw {};
    BigNumber(BigDecimal n, int32_t d, Raw) : number(std::move(n)), digits(d) {}
    explicit BigNumber(Raw) : digits(0) {}
    static BigNumber AddOrSubtract(const BigNumber& a, const BigNumber& b, bool subtract);
    // A sum worked out in machine words: the narrow value, or the 128-bit one when wide.
    struct WordResult {
        bool wide = false;
        int64_t narrow = 0;
        __int128 wideValue = 0;
        int64_t scale = 0;
        int64_t index = 0;
    };
    BigNumber(uint64_t magnitude, bool negative, int32_t scale, int32_t d, Raw);
    static bool AddOrSubtractInWords(const BigNumber& a, const BigNumber& b, bool subtract,
                                     WordResult& out);
    static BigNumber AddOrSubtractInGeneral(const BigNumber& a, const BigNumber& b, bool subtract);
    friend struct BigNumberReference;
    void Normalize();

    BigDecimal number;
    int32_t digits = 0;
};

}  // namespace bz

template <>
struct std::hash<bz::BigNumber> {
    std::size_t operator()(const bz::BigNumber& value) const { return value.GetHashCode(); }
};
