/*
 * Implements decimal arithmetic on a GMP integer value_ and a count of decimals scale_, so that
 * 12.50 is 1250 at scale 2. Operations align scales by multiplying with powers of ten, compute on
 * the integers and build the result with its new scale; trailing zeros are kept unless a method
 * trims them. The detail helpers supply cached powers, zero counting, size limits and text output.
 * They share three scratch integers per thread, so a method holding one must not call a helper
 * that uses the same slot.
 */
#include "numbers/BigDecimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "numbers/DecimalMath.h"
#include "numbers/NumberLocale.h"

namespace bz {
namespace detail {
namespace {

// 3.33 bits per digit plus slack: the limit is on size, not an exact digit count.
constexpr uint64_t kMaxBits = static_cast<uint64_t>(BigDecimal::kMaxDigits) * 3322 / 1000 + 64;
// The tables run from exponent 0 to 512, so an exponent is its own index; larger powers are
// computed on demand.
constexpr uint64_t kCachedPowers = 512;

// Knows two bases only: 10 selects the tens and any other argument gets the fives. Both tables are
// built on the first call, each entry from the one before it.
const std::vector<mpz_class>& PowersOf(unsigned long base) {
    auto build = [](unsigned long b) {
        std::vector<mpz_class> powers(kCachedPowers + 1);
        powers[0] = 1;
        for (uint64_t i = 1; i <= kCachedPowers; ++i) {
            powers[i] = powers[i - 1] * b;
        }
        return powers;
    };
    static const std::vector<mpz_class> tens = build(10);
    static const std::vector<mpz_class> fives = build(5);
    return base == 10 ? tens : fives;
}

// The range from tab to carriage return also takes in line feed, vertical tab and form feed; the C
// locale plays no part.
bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte character such
// as C3 A9 counts once.
uint64_t CodePoints(std::string_view text) {
    uint64_t count = 0;
    for (unsigned char c : text) {
        count += (c & 0xC0) != 0x80;
    }
    return count;
}

}  // namespace

// Reuses the integers' memory between calls. Slot 0 serves AppendText, slot 1 Divide and Compare,
// slot 2 TrailingDecimalZeros; the old content stays, so a user must write a slot before reading
// it.
mpz_class& Scratch(int which) {
    static thread_local std::array<mpz_class, 3> scratch;
    return scratch[which];
}

// Callers must use the returned pointer, not storage: up to 512 it points into the table and
// storage is left untouched. Above that it is storage itself and lives only as long.
mpz_srcptr Pow10(uint64_t k, mpz_ptr storage) {
    if (k <= kCachedPowers) {
        return PowersOf(10)[k].get_mpz_t();
    }
    mpz_ui_pow_ui(storage, 10, k);
    return storage;
}

void Pow10Into(mpz_ptr r, uint64_t k) {
    if (k <= kCachedPowers) {
        mpz_set(r, PowersOf(10)[k].get_mpz_t());
    } else {
        mpz_ui_pow_ui(r, 10, k);
    }
}

// r and a may be the same integer, as GMP allows overlapping operands. The large power goes into a
// local and not a scratch slot, so r may be any slot, as it is in Compare.
void MulPow10(mpz_ptr r, mpz_srcptr a, uint64_t k) {
    if (k <= kCachedPowers) {
        mpz_mul(r, a, PowersOf(10)[k].get_mpz_t());
    } else {
        mpz_class p;
        mpz_ui_pow_ui(p.get_mpz_t(), 10, k);
        mpz_mul(r, a, p.get_mpz_t());
    }
}

// Drops the last k digits, cutting toward zero for both signs: -27 with k = 1 gives -2.
void TdivPow10(mpz_ptr r, mpz_srcptr a, uint64_t k) {
    if (k <= kCachedPowers) {
        mpz_tdiv_q(r, a, PowersOf(10)[k].get_mpz_t());
    } else {
        mpz_class p;
        mpz_ui_pow_ui(p.get_mpz_t(), 10, k);
        mpz_tdiv_q(r, a, p.get_mpz_t());
    }
}

// Finds the largest t up to limit for which 10^t divides a. Zero is divisible by every power, so
// it returns limit, which lets callers strip its whole scale.
uint64_t TrailingDecimalZeros(mpz_srcptr a, uint64_t limit) {
    if (limit == 0) {
        return 0;
    }
    if (mpz_sgn(a) == 0) {
        return limit;
    }
    // 10^t divides a only if 2^t does, which bounds the search cheaply.
    uint64_t high = std::min<uint64_t>(limit, mpz_scan1(a, 0));
    if (high == 0 || !mpz_divisible_ui_p(a, 10)) {
        return 0;
    }
    // For few candidates, trial division by small constants is enough and needs no big power.
    if (high <= 4) {
        static constexpr unsigned long kSmall[] = {1, 10, 100, 1000, 10000};
        uint64_t t = 1;
        while (t < high && mpz_divisible_ui_p(a, kSmall[t + 1])) {
            ++t;
        }
        return t;
    }
    uint64_t low = 1;  // divisible by 10^low, search the largest in [low, high]
    mpz_class& p = Scratch(2);
    while (low < high) {
        // Rounds up, since with low = high - 1 a mid equal to low would never end the loop. For
        // 12000 the range starts as [1, 5]: 1000 divides, 10000 does not, and the answer is 3.
        const uint64_t mid = low + (high - low + 1) / 2;
        Pow10Into(p.get_mpz_t(), mid);
        if (mpz_divisible_p(a, p.get_mpz_t())) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

void CheckSize(mpz_srcptr value, int64_t scale) {
    if (scale > BigDecimal::kMaxDigits || mpz_sizeinbase(value, 2) > kMaxBits) {
        throw OverflowError("Number is too large");
    }
}

// Changes both arguments together: trailing zeros of the fraction go first, without changing the
// value, and then decimals beyond kDivisionDigits are cut toward zero. 1500 at scale 3 becomes 15
// at scale 1.
void TrimAndCut(mpz_class& value, int64_t& scale) {
    if (scale > 0) {
        const uint64_t t = TrailingDecimalZeros(value.get_mpz_t(), static_cast<uint64_t>(scale));
        if (t > 0) {
            TdivPow10(value.get_mpz_t(), value.get_mpz_t(), t);
            scale -= static_cast<int64_t>(t);
        }
        if (mpz_sgn(value.get_mpz_t()) == 0) {
            scale = 0;
        }
    }
    if (scale > BigDecimal::kDivisionDigits) {
        TdivPow10(value.get_mpz_t(), value.get_mpz_t(),
                  static_cast<uint64_t>(scale - BigDecimal::kDivisionDigits));
        scale = BigDecimal::kDivisionDigits;
    }
}

// Appends at most maxChars characters, counting the sign and the separator; what does not fit is
// left off without rounding. The separator comes from the current NumberLocale.
void AppendText(std::string& out, mpz_srcptr value, int64_t scale, uint64_t maxChars) {
    if (maxChars == 0) {
        return;
    }
    const std::string& sep = NumberLocale::DecimalSeparator();
    const bool negative = mpz_sgn(value) < 0;
    // Leading digits of |value| and how many digits follow them that we do not write out.
    char small[24];
    std::string big;
    std::string_view lead;
    uint64_t dropped = 0;
    // One machine word needs no GMP conversion. mpz_fits_ulong_p is false for negatives, so these
    // are tested by absolute value and read from their lowest limb.
    if (mpz_fits_ulong_p(value) || (negative && mpz_cmpabs_ui(value, ULONG_MAX) <= 0)) {
        const unsigned long magnitude = negative ? mpz_getlimbn(value, 0) : mpz_get_ui(value);
        auto res = std::to_chars(small, small + sizeof small, magnitude);
        lead = std::string_view(small, res.ptr - small);
    } else {
        const uint64_t estimate = mpz_sizeinbase(value, 10);
        mpz_class& abs = Scratch(0);
        mpz_abs(abs.get_mpz_t(), value);
        // A short output of a long number does not need every digit converted. With 100 digits and
        // maxChars 32, 64 are divided away and 36 remain. The estimate can be one too high, but at
        // least maxChars + 3 digits stay, so digitAt never reads past lead.
        if (estimate > maxChars && estimate - maxChars > 24) {
            dropped = estimate - (maxChars + 4);
            TdivPow10(abs.get_mpz_t(), abs.get_mpz_t(), dropped);
        }
        // mpz_get_str needs room for a sign and the terminating zero. The estimate may be one
        // digit too long, so the string is then cut to its real length.
        big.resize(mpz_sizeinbase(abs.get_mpz_t(), 10) + 2);
        mpz_get_str(big.data(), 10, abs.get_mpz_t());
        big.resize(std::char_traits<char>::length(big.data()));
        lead = big;
    }
    const uint64_t length = lead.size() + dropped;
    const uint64_t s = static_cast<uint64_t>(scale);
    // Guarantees one digit before the separator. 5 at scale 3 has length 1 and is padded to 4,
    // which gives three zeros, one integer digit and the text 0.005.
    const uint64_t padded = s > 0 ? std::max(length, s + 1) : length;
    const uint64_t zeros = padded - length;
    const uint64_t integerDigits = padded - s;

    uint64_t left = maxChars;
    if (negative) {
        out.push_back('-');
        if (--left == 0) {
            return;
        }
    }
    auto digitAt = [&](uint64_t i) { return i < zeros ? '0' : lead[i - zeros]; };
    uint64_t i = 0;
    for (; i < integerDigits && left > 0; ++i, --left) {
        out.push_back(digitAt(i));
    }
    if (s == 0 || left == 0) {
        return;
    }
    for (size_t b = 0; b < sep.size() && left > 0; ++b) {
        out.push_back(sep[b]);
        // A separator of several bytes uses up the budget once per code point, at its last byte,
        // so it is not split in the middle.
        const bool nextStartsCodePoint =
            b + 1 == sep.size() || (static_cast<unsigned char>(sep[b + 1]) & 0xC0) != 0x80;
        if (nextStartsCodePoint) {
            --left;
        }
    }
    for (; i < padded && left > 0; ++i, --left) {
        out.push_back(digitAt(i));
    }
}

}  // namespace detail

using detail::CheckSize;
using detail::MulPow10;

// Takes the digits as given: 1250 with 2 decimals is 12.50 and stays untrimmed. A negative scale
// or a value over the size limits throws.
BigDecimal::BigDecimal(mpz_class unscaled, int32_t decimals)
    : value_(std::move(unscaled)), scale_(decimals) {
    if (decimals < 0) {
        throw ArgumentError("scale must not be negative");
    }
    CheckSize(value_.get_mpz_t(), scale_);
}

// Converts the exact binary value, not its shortest printed form. The bits are split into mantissa
// m and exponent x with |value| = m * 2^x, and the sign is put back at the end.
BigDecimal::BigDecimal(double value) {
    if (std::isnan(value)) {
        throw ArgumentError("Argument is not a number");
    }
    if (std::isinf(value)) {
        throw ArgumentError("Argument is infinity");
    }
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    if (exponent == 0 && fraction == 0) {
        return;
    }
    // Normal numbers have an implicit top bit, and 1075 is the exponent bias 1023 plus the 52
    // fraction bits. Subnormals lack that bit and share the exponent -1074.
    uint64_t m = exponent != 0 ? fraction | (uint64_t{1} << 52) : fraction;
    int x = exponent != 0 ? exponent - 1075 : -1074;
    mpz_ptr v = value_.get_mpz_t();
    if (x >= 0) {
        mpz_set_ui(v, m);
        mpz_mul_2exp(v, v, static_cast<mp_bitcnt_t>(x));
    } else {
        // m / 2^k with the smallest decimal scale: m' * 5^k' at scale k', cut at 100 digits.
        const int k = -x;
        // Halving out common twos gives the smallest scale. 0.75 arrives as 3 * 2^51 over 2^53: t
        // is 51, kk is 2, m becomes 3, and 3 * 5^2 = 75 at scale 2.
        const int t = std::countr_zero(m);
        if (t >= k) {
            mpz_set_ui(v, m >> k);
        } else {
            m >>= t;
            const int kk = k - t;
            if (kk <= kDivisionDigits) {
                mpz_mul_ui(v, detail::PowersOf(5)[kk].get_mpz_t(), m);
                scale_ = kk;
            } else {
                // m / 2^kk times 10^100 equals m * 5^100 / 2^(kk - 100), so only the surplus twos
                // are divided out; the shift cuts toward zero.
                mpz_mul_ui(v, detail::PowersOf(5)[kDivisionDigits].get_mpz_t(), m);
                mpz_tdiv_q_2exp(v, v, static_cast<mp_bitcnt_t>(kk - kDivisionDigits));
                scale_ = kDivisionDigits;
            }
        }
    }
    if (negative) {
        mpz_neg(v, v);
    }
}

const BigDecimal& BigDecimal::Zero() {
    static const BigDecimal zero(0);
    return zero;
}

const BigDecimal& BigDecimal::One() {
    static const BigDecimal one(1);
    return one;
}

const BigDecimal& BigDecimal::MinusOne() {
    static const BigDecimal minusOne(-1);
    return minusOne;
}

const std::string& BigDecimal::DecimalSeparator() {
    return NumberLocale::DecimalSeparator();
}

// Collects the digits as one integer and takes the scale from the characters after the first
// separator: with "." as separator, "12.50" gives 1250 at scale 2. Bad or overlong text throws
// FormatError.
BigDecimal BigDecimal::Parse(std::string_view value) {
    const std::string& sep = NumberLocale::DecimalSeparator();
    const size_t first = value.find(sep);
    uint64_t scale = 0;
    if (first != std::string_view::npos) {
        scale = detail::CodePoints(value.substr(first + sep.size()));
    }
    auto fail = [&]() -> BigDecimal {
        throw FormatError("not a decimal number: \"" +
                          std::string(value.substr(0, std::min<size_t>(value.size(), 40))) +
                          (value.size() > 40 ? "...\"" : "\""));
    };
    if (scale > static_cast<uint64_t>(kMaxDigits) || value.size() > 2 * size_t{kMaxDigits}) {
        throw FormatError("number text is too long");
    }

    // The separator is removed everywhere first, then the rest must be an integer with optional
    // surrounding white space and a leading sign.
    enum class State { Lead, Digits, Trail } state = State::Lead;
    bool negative = false;
    bool signSeen = false;
    uint64_t small = 0;
    size_t digitCount = 0;
    std::string digits;
    for (size_t i = 0; i < value.size();) {
        if (value.compare(i, sep.size(), sep) == 0) {
            i += sep.size();
            continue;
        }
        const char c = value[i++];
        if (c >= '0' && c <= '9') {
            if (state == State::Trail) {
                return fail();
            }
            state = State::Digits;
            // Nineteen decimal digits always fit in 64 bits, a twentieth may not. Up to there
            // digits stays empty, which is how the end of the method knows that small holds the
            // number; leading zeros count as digits too.
            if (digitCount < 19) {
                small = small * 10 + static_cast<uint64_t>(c - '0');
            } else {
                if (digits.empty()) {
                    // The first 19 digits were gathered in small; write them back in full.
                    digits.assign(19, '0');
                    for (size_t k = 19; k-- > 0; small /= 10) {
                        digits[k] = static_cast<char>('0' + small % 10);
                    }
                }
                digits.push_back(c);
            }
            ++digitCount;
        } else if (detail::IsSpace(c)) {
            // Space after a digit closes the number, so "5 3" fails at the 3. Space between the
            // sign and the digits fails at once, as in "- 5".
            if (state == State::Digits) {
                state = State::Trail;
            } else if (state == State::Lead && signSeen) {
                return fail();
            }
        } else if ((c == '-' || c == '+') && state == State::Lead && !signSeen) {
            signSeen = true;
            negative = c == '-';
        } else {
            return fail();
        }
    }
    if (digitCount == 0) {
        return fail();
    }
    if (digitCount > static_cast<size_t>(kMaxDigits)) {
        throw FormatError("number text is too long");
    }
    mpz_class unscaled;
    if (digits.empty()) {
        mpz_set_ui(unscaled.get_mpz_t(), small);
    } else {
        mpz_set_str(unscaled.get_mpz_t(), digits.c_str(), 10);
    }
    if (negative) {
        mpz_neg(unscaled.get_mpz_t(), unscaled.get_mpz_t());
    }
    return BigDecimal(std::move(unscaled), static_cast<int32_t>(scale), Unchecked{});
}

std::string BigDecimal::ToString() const {
    std::string out;
    detail::AppendText(out, value_.get_mpz_t(), scale_, std::numeric_limits<uint64_t>::max());
    return out;
}

namespace {

// Reads a text in the locale's format as a float of type T; out of range goes to 0 or infinity.
template <typename T>
T ReadFloat(std::string text) {
    // std::from_chars knows only the point, whatever the locale, so the locale's separator is
    // replaced first.
    const std::string& sep = NumberLocale::DecimalSeparator();
    if (sep != ".") {
        const size_t at = text.find(sep);
        if (at != std::string::npos) {
            std::string dotted = text.substr(0, at);
            dotted.push_back('.');
            dotted.append(text, at + sep.size());
            text = std::move(dotted);
        }
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    T result{};
    const char* begin = text.data();
    const bool negative = !text.empty() && text[0] == '-';
    auto [ptr, ec] = std::from_chars(begin, begin + text.size(), result);
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves result unchanged when out of range and does not tell which way. An
        // integer part other than a single 0 means too large, giving infinity; otherwise the
        // number was too small and becomes 0.
        const size_t dot = text.find('.');
        const size_t integerDigits = (dot == std::string::npos ? text.size() : dot) - negative;
        const bool huge = integerDigits > 1 || (integerDigits == 1 && text[negative] != '0');
        result = huge ? std::numeric_limits<T>::infinity() : T{0};
        if (negative) {
            result = -result;
        }
    }
    return result;
}

}  // namespace

float BigDecimal::ToFloat() const {
    std::string text;
    detail::AppendText(text, value_.get_mpz_t(), scale_, 32);
    return ReadFloat<float>(std::move(text));
}

// Goes through the fraction value_ / 10^scale_ rather than text: 125 at scale 2 is 125/100, or
// 1.25. get_d cuts toward zero instead of rounding to nearest.
double BigDecimal::ToDouble() const {
    mpz_class denominator;
    detail::Pow10Into(denominator.get_mpz_t(), static_cast<uint64_t>(scale_));
    return mpq_class(value_, denominator).get_d();
}

BigDecimal BigDecimal::Abs() const {
    BigDecimal r(*this);
    mpz_abs(r.value_.get_mpz_t(), r.value_.get_mpz_t());
    return r;
}

BigDecimal BigDecimal::Negate() const {
    BigDecimal r(*this);
    mpz_neg(r.value_.get_mpz_t(), r.value_.get_mpz_t());
    return r;
}

namespace {

// Widens the operand with the smaller scale and keeps the larger scale: 1.5 + 0.25 becomes 150 +
// 25 = 175 at scale 2. Both widening branches keep a on the left, which subtraction depends on. r
// is the caller's storage and is moved into the result.
BigDecimal AddOrSubtract(const mpz_class& a, int32_t sa, const mpz_class& b, int32_t sb,
                         bool subtract, mpz_class& r) {
    auto op = subtract ? mpz_sub : mpz_add;
    if (sa == sb) {
        op(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    } else if (sa < sb) {
        MulPow10(r.get_mpz_t(), a.get_mpz_t(), static_cast<uint64_t>(sb - sa));
        op(r.get_mpz_t(), r.get_mpz_t(), b.get_mpz_t());
    } else {
        MulPow10(r.get_mpz_t(), b.get_mpz_t(), static_cast<uint64_t>(sa - sb));
        op(r.get_mpz_t(), a.get_mpz_t(), r.get_mpz_t());
    }
    CheckSize(r.get_mpz_t(), 0);
    return BigDecimal(std::move(r), std::max(sa, sb));
}

}  // namespace

BigDecimal BigDecimal::Add(const BigDecimal& left, const BigDecimal& right) {
    mpz_class r;
    return AddOrSubtract(left.value_, left.scale_, right.value_, right.scale_, false, r);
}

BigDecimal BigDecimal::Subtract(const BigDecimal& left, const BigDecimal& right) {
    mpz_class r;
    return AddOrSubtract(left.value_, left.scale_, right.value_, right.scale_, true, r);
}

BigDecimal BigDecimal::Multiply(const BigDecimal& left, const BigDecimal& right) {
    // Scales add up: 0.5 * 0.4 is 5 * 4 = 20 at scale 2. The limits are tested before multiplying,
    // so an oversized product is never computed; the sum of the bit lengths can be one more than
    // the product's, hence the + 1.
    const int64_t scale = int64_t{left.scale_} + right.scale_;
    if (scale > kMaxDigits ||
        mpz_sizeinbase(left.value_.get_mpz_t(), 2) + mpz_sizeinbase(right.value_.get_mpz_t(), 2) >
            detail::kMaxBits + 1) {
        throw OverflowError("Number is too large");
    }
    mpz_class r;
    mpz_mul(r.get_mpz_t(), left.value_.get_mpz_t(), right.value_.get_mpz_t());
    return BigDecimal(std::move(r), static_cast<int32_t>(scale), Unchecked{});
}

BigDecimal BigDecimal::Divide(const BigDecimal& dividend, const BigDecimal& divisor) {
    if (divisor.Sign() == 0) {
        throw DivideByZeroError();
    }
    // Both trimmed, then brought to whole numbers A and B by the same power of ten.
    mpz_class a = dividend.value_;
    mpz_class b = divisor.value_;
    int64_t sa = dividend.scale_;
    int64_t sb = divisor.scale_;
    // Strips fraction zeros only, since the count is limited by the scale; this keeps the numbers
    // small before they are brought to a common scale.
    auto trim = [](mpz_class& v, int64_t& scale) {
        if (scale > 0) {
            const uint64_t t =
                detail::TrailingDecimalZeros(v.get_mpz_t(), static_cast<uint64_t>(scale));
            detail::TdivPow10(v.get_mpz_t(), v.get_mpz_t(), t);
            scale -= static_cast<int64_t>(t);
        }
    };
    trim(a, sa);
    trim(b, sb);
    // Equal scales cancel in a quotient: 1.5 / 0.25 becomes 150 / 25.
    const int64_t common = std::max(sa, sb);
    if (sa < common) {
        MulPow10(a.get_mpz_t(), a.get_mpz_t(), static_cast<uint64_t>(common - sa));
    }
    if (sb < common) {
        MulPow10(b.get_mpz_t(), b.get_mpz_t(), static_cast<uint64_t>(common - sb));
    }
    // The loop "A *= 10 while A mod B != 0" runs to 100 unless B divides A * 10^100; when it
    // does, the loop stopped at the smallest such n, and the 100-digit quotient is that
    // quotient followed by 100 - n zeros (one more zero would have stopped the loop earlier).
    mpz_class& rest = detail::Scratch(1);
    MulPow10(a.get_mpz_t(), a.get_mpz_t(), kDivisionDigits);
    mpz_tdiv_qr(a.get_mpz_t(), rest.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    int64_t n = kDivisionDigits;
    if (mpz_sgn(rest.get_mpz_t()) == 0) {
        // For 1 / 8 the quotient is 125 followed by 97 zeros, so n drops from 100 to 3 and the
        // result is 0.125. The limit keeps n from going below 0 when the whole part ends in zeros,
        // as in 600 / 1. A remainder, as in 1 / 3, leaves all 100 decimals.
        const uint64_t t = detail::TrailingDecimalZeros(a.get_mpz_t(), kDivisionDigits);
        detail::TdivPow10(a.get_mpz_t(), a.get_mpz_t(), t);
        n -= static_cast<int64_t>(t);
    }
    return BigDecimal(std::move(a), static_cast<int32_t>(n), Unchecked{});
}

// Raises the unscaled integer and multiplies the scale by the exponent: 0.5^3 is 125 at scale 3.
// Exponent 0 gives 1 for every base, zero included.
BigDecimal BigDecimal::Pow(const BigDecimal& baseValue, const mpz_class& exponent) {
    if (mpz_sgn(exponent.get_mpz_t()) == 0) {
        return One();
    }
    BigDecimal base = baseValue;
    mpz_class e = exponent;
    if (mpz_sgn(e.get_mpz_t()) < 0) {
        if (baseValue.Sign() == 0) {
            throw DivideByZeroError("cannot raise zero to a negative power");
        }
        // The reciprocal is taken before the power, so for a base such as 3 the cut at 100
        // decimals carries into the result.
        base = Divide(One(), baseValue);
        e = -e;
    }
    // Must come before the test for a machine-size exponent, or a power like (-1)^(10^30) would
    // throw although its result is just 1.
    const bool unit = mpz_cmpabs_ui(base.value_.get_mpz_t(), 1) == 0 && base.scale_ == 0;
    if (unit || (base.Sign() == 0 && base.scale_ == 0)) {
        // 1, -1 and 0 stay small for any exponent.
        const bool flip = base.Sign() < 0 && mpz_odd_p(e.get_mpz_t());
        return BigDecimal(base.Sign() == 0 ? 0 : (flip ? -1 : 1));
    }
    if (!mpz_fits_slong_p(e.get_mpz_t())) {
        throw OverflowError("Number is too large");
    }
    const long count = mpz_get_si(e.get_mpz_t());
    const int64_t scale = int64_t{base.scale_} * count;
    // The base is at least 2^(bits - 1), so the power has more than (bits - 1) * count bits.
    // Testing this first avoids computing a huge number only to reject it; CheckSize then measures
    // the real result.
    const uint64_t bits = mpz_sizeinbase(base.value_.get_mpz_t(), 2);
    if (scale > kMaxDigits || (base.Sign() != 0 && (bits - 1) > detail::kMaxBits / count)) {
        throw OverflowError("Number is too large");
    }
    mpz_class r;
    mpz_pow_ui(r.get_mpz_t(), base.value_.get_mpz_t(), static_cast<unsigned long>(count));
    CheckSize(r.get_mpz_t(), scale);
    return BigDecimal(std::move(r), static_cast<int32_t>(scale), Unchecked{});
}

BigDecimal BigDecimal::Pow(const BigDecimal& baseValue, int64_t exponent) {
    return Pow(baseValue, mpz_class(static_cast<long>(exponent)));
}

// Cuts toward zero, so -2.7 gives -2.
mpz_class BigDecimal::GetWholePart() const {
    mpz_class r;
    detail::TdivPow10(r.get_mpz_t(), value_.get_mpz_t(), static_cast<uint64_t>(scale_));
    return r;
}

// The fraction keeps the sign and the scale: -2.7 gives -0.7.
BigDecimal BigDecimal::GetDecimals() const {
    return Subtract(*this, BigDecimal(GetWholePart()));
}

// Adds zeros without changing the value: 2.5 with 3 decimals becomes 2500 at scale 3. It never
// removes decimals; a smaller or negative request returns a copy.
BigDecimal BigDecimal::IncreaseDecimals(int32_t decimals) const {
    if (scale_ >= decimals) {
        return *this;
    }
    // Tests the target scale before the multiplication, so an oversized request throws before its
    // power of ten is computed.
    CheckSize(value_.get_mpz_t(), decimals);
    mpz_class r;
    MulPow10(r.get_mpz_t(), value_.get_mpz_t(), static_cast<uint64_t>(decimals - scale_));
    CheckSize(r.get_mpz_t(), decimals);
    return BigDecimal(std::move(r), decimals, Unchecked{});
}

// Zeros of the whole part stay, because the count is limited by the scale: 15.00 becomes 15, while
// 100 at scale 0 is returned as it is.
BigDecimal BigDecimal::TrimDecimals() const {
    if (scale_ == 0) {
        return *this;
    }
    const uint64_t t =
        detail::TrailingDecimalZeros(value_.get_mpz_t(), static_cast<uint64_t>(scale_));
    if (t == 0) {
        return *this;
    }
    mpz_class r;
    detail::TdivPow10(r.get_mpz_t(), value_.get_mpz_t(), t);
    return BigDecimal(std::move(r), scale_ - static_cast<int32_t>(t), Unchecked{});
}

// With decimals present, moving the point is enough: 1.25 is 125 at scale 2 and becomes 125 at
// scale 1. Only a whole number has to grow, and only then is the size checked.
BigDecimal BigDecimal::MultiplyByTen() const {
    if (scale_ > 0) {
        return BigDecimal(value_, scale_ - 1, Unchecked{});
    }
    mpz_class r;
    mpz_mul_ui(r.get_mpz_t(), value_.get_mpz_t(), 10);
    CheckSize(r.get_mpz_t(), 0);
    return BigDecimal(std::move(r), 0, Unchecked{});
}

// Compares by value, so 1.5 and 1.50 are equal. Differing signs, or two zeros of whatever scale,
// are settled without touching the digits; otherwise the side with fewer decimals is widened in
// scratch slot 1 and the operands stay unchanged.
int BigDecimal::Compare(const BigDecimal& left, const BigDecimal& right) {
    const int sl = left.Sign();
    const int sr = right.Sign();
    if (sl != sr || sl == 0) {
        return (sl > sr) - (sl < sr);
    }
    int c;
    if (left.scale_ == right.scale_) {
        c = mpz_cmp(left.value_.get_mpz_t(), right.value_.get_mpz_t());
    } else {
        mpz_class& t = detail::Scratch(1);
        if (left.scale_ < right.scale_) {
            MulPow10(t.get_mpz_t(), left.value_.get_mpz_t(),
                     static_cast<uint64_t>(right.scale_ - left.scale_));
            c = mpz_cmp(t.get_mpz_t(), right.value_.get_mpz_t());
        } else {
            MulPow10(t.get_mpz_t(), right.value_.get_mpz_t(),
                     static_cast<uint64_t>(left.scale_ - right.scale_));
            c = mpz_cmp(left.value_.get_mpz_t(), t.get_mpz_t());
        }
    }
    return (c > 0) - (c < 0);
}

// A null pointer sorts before every number.
int BigDecimal::CompareTo(const BigDecimal* other) const {
    return other == nullptr ? 1 : Compare(*this, *other);
}

// An empty any sorts first, like null. The pointer form of any_cast yields null for another type,
// so a held int or string ends in ArgumentError.
int BigDecimal::CompareTo(const std::any& other) const {
    if (!other.has_value()) {
        return 1;
    }
    if (const auto* value = std::any_cast<BigDecimal>(&other)) {
        return Compare(*this, *value);
    }
    throw ArgumentError("Argument must be of type BigDecimal");
}

std::size_t BigDecimal::GetHashCode() const {
    mpz_srcptr v = value_.get_mpz_t();
    // The limbs hold only the magnitude, so the sign enters here with the scale; zero has no limbs
    // and its hash is this seed.
    std::size_t h = std::hash<int64_t>{}(int64_t{scale_} * 31 + mpz_sgn(v));
    const size_t limbs = mpz_size(v);
    for (size_t i = 0; i < limbs; ++i) {
        h ^= std::hash<mp_limb_t>{}(mpz_getlimbn(v, i)) + 0x9e3779b97f4a7c15ULL + (h << 6) +
             (h >> 2);
    }
    return h;
}

// One has scale 0, so the decimals are kept: 1.25 becomes 2.25.
BigDecimal& BigDecimal::operator++() {
    *this = Add(*this, One());
    return *this;
}

BigDecimal BigDecimal::operator++(int) {
    BigDecimal old = *this;
    ++*this;
    return old;
}

BigDecimal& BigDecimal::operator--() {
    *this = Subtract(*this, One());
    return *this;
}

BigDecimal BigDecimal::operator--(int) {
    BigDecimal old = *this;
    --*this;
    return old;
}

}  // namespace bz
