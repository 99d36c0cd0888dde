#include "numbers/BigNumber.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "numbers/DecimalMath.h"

namespace bz {
namespace {

inline int32_t CheckedIndex(int64_t index) {
    if (index > std::numeric_limits<int32_t>::max() ||
        index < std::numeric_limits<int32_t>::min()) {
        throw OverflowError("unit index out of range");
    }
    return static_cast<int32_t>(index);
}

int NotationIndex(std::string_view suffix) {
    if (suffix.size() == 1) {
        switch (suffix[0]) {
            case 'K':
                return 1;
            case 'M':
                return 2;
            case 'B':
                return 3;
            case 'T':
                return 4;
            default:
                break;
        }
        if (suffix[0] >= 'a' && suffix[0] <= 'z') {
            return 5 + (suffix[0] - 'a');
        }
    } else if (suffix.size() == 2 && suffix[0] == suffix[1] && suffix[0] >= 'a' &&
               suffix[0] <= 'z') {
        return 31 + (suffix[0] - 'a');
    }
    return -1;
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// count divisions of value / 10^scale by 1000, each of them the exact quotient cut at 100
// digits. Cutting composes (the floor of a floor), so all but the last are one shift; the last
// one is done as the division itself gives it, which decides the scale of the result.
void DivideBy1000Times(mpz_class& value, int64_t& scale, int64_t count) {
    if (count > 1) {
        const int64_t target = scale + 3 * (count - 1);
        if (target > BigDecimal::kDivisionDigits) {
            const int64_t cut = target - BigDecimal::kDivisionDigits;
            if (cut > static_cast<int64_t>(mpz_sizeinbase(value.get_mpz_t(), 10)) + 1) {
                value = 0;
            } else {
                detail::TdivPow10(value.get_mpz_t(), value.get_mpz_t(), static_cast<uint64_t>(cut));
            }
            scale = BigDecimal::kDivisionDigits;
        } else {
            scale = target;
        }
    }
    scale += 3;
    detail::TrimAndCut(value, scale);
}

}  // namespace

const std::array<std::string, BigNumber::kNotationCount>& BigNumber::NOTATIONS() {
    static const std::array<std::string, kNotationCount> notations = [] {
        std::array<std::string, kNotationCount> table{"", "K", "M", "B", "T"};
        for (int n = 0; n < 26; ++n) {
            table[5 + n] = std::string(1, static_cast<char>('a' + n));
            table[31 + n] = std::string(2, static_cast<char>('a' + n));
        }
        return table;
    }();
    return notations;
}

const BigNumber& BigNumber::Zero() {
    static const BigNumber zero(BigDecimal(0), 0, Raw{});
    return zero;
}

const BigNumber& BigNumber::One() {
    static const BigNumber one(BigDecimal(1), 0, Raw{});
    return one;
}

const BigNumber& BigNumber::MinusOne() {
    static const BigNumber minusOne(BigDecimal(-1), 0, Raw{});
    return minusOne;
}

BigNumber::BigNumber() : BigNumber(0.0, 0) {}

BigNumber::BigNumber(double n, int32_t d) : number(n), digits(d) {
    Normalize();
}

BigNumber::BigNumber(BigDecimal number, int32_t d) : number(std::move(number)), digits(d) {
    Normalize();
}

BigNumber::BigNumber(std::string_view raw) : BigNumber(Parse(raw)) {}

namespace {

// The text ToString writes for a unit index past the table: mantissa, "e", 3 x index.
// Returns false when raw does not end in that form.
bool ParsePowerForm(std::string_view raw, BigDecimal& mantissa, int32_t& index) {
    const size_t e = raw.rfind('e');
    if (e == std::string_view::npos) {
        return false;
    }
    std::string_view power = raw.substr(e + 1);
    const bool negative = power.starts_with('-');
    if (negative) {
        power.remove_prefix(1);
    }
    if (power.empty() || power.size() > 12 ||
        !std::all_of(power.begin(), power.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    int64_t value = 0;
    for (char c : power) {
        value = value * 10 + (c - '0');
    }
    if (value % 3 != 0) {
        throw FormatError("power of ten is not a whole unit: \"" + std::string(raw) + "\"");
    }
    mantissa = BigDecimal::Parse(raw.substr(0, e));
    index = CheckedIndex(negative ? -value / 3 : value / 3);
    return true;
}

}  // namespace

BigNumber BigNumber::Parse(std::string_view raw) {
    size_t start = raw.size();
    while (start > 0 && IsAsciiLetter(raw[start - 1])) {
        --start;
    }
    if (start == raw.size()) {
        BigDecimal mantissa;
        int32_t index = 0;
        if (ParsePowerForm(raw, mantissa, index)) {
            BigNumber result(std::move(mantissa), index, Raw{});
            result.Normalize();
            return result;
        }
    }
    BigNumber result(BigDecimal::Parse(raw.substr(0, start)),
                     start == raw.size() ? 0 : NotationIndex(raw.substr(start)), Raw{});
    result.Normalize();
    return result;
}

void BigNumber::SetDigits(int32_t d) {
    digits = d;
    Normalize();
}

void BigNumber::SetNumber(double n) {
    number = BigDecimal(n);
    Normalize();
}

// The value-by-value loops (divide by 1000 while at or above 1000, multiply by 1000 while below
// 1, divide by 1000 while the unit index is negative) done in one step each.
void BigNumber::Normalize() {
    mpz_class& value = number.value_;
    mpz_srcptr v = value.get_mpz_t();
    if (mpz_sgn(v) == 0) {
        return;
    }
    int64_t scale = number.scale_;
    int64_t index = digits;
    const uint64_t s = static_cast<uint64_t>(scale);
    mpz_class& bound = detail::Scratch(0);

    // Exact digit count of |value|; sizeinbase may say one too many.
    uint64_t length = mpz_sizeinbase(v, 10);
    if (length > 1) {
        if (mpz_cmpabs(v, detail::Pow10(length - 1, bound.get_mpz_t())) < 0) {
            --length;
        }
    }
    if (length >= s + 4) {
        // At or above 1000: one division per whole power of 1000.
        const int64_t up = static_cast<int64_t>((length - 1 - s) / 3);
        DivideBy1000Times(value, scale, up);
        index += up;
    } else if (length <= s) {
        // Below 1: multiply by 1000 (no scale added) until at or above 1.
        const int64_t down = static_cast<int64_t>((s - length + 1 + 2) / 3);
        detail::MulPow10(value.get_mpz_t(), v, 3 * static_cast<uint64_t>(down));
        index -= down;
    }
    if (index < 0) {
        DivideBy1000Times(value, scale, -index);
        index = 0;
    }
    number.scale_ = static_cast<int32_t>(scale);
    digits = CheckedIndex(index);
}

namespace {

using Wide = __int128;

constexpr int kWordPowers = 19;  // 10^0 .. 10^18 fit a 64-bit word

constexpr uint64_t kPow10[kWordPowers] = {1ULL,
                                          10ULL,
                                          100ULL,
                                          1000ULL,
                                          10000ULL,
                                          100000ULL,
                                          1000000ULL,
                                          10000000ULL,
                                          100000000ULL,
                                          1000000000ULL,
                                          10000000000ULL,
                                          100000000000ULL,
                                          1000000000000ULL,
                                          10000000000000ULL,
                                          100000000000000ULL,
                                          1000000000000000ULL,
                                          10000000000000000ULL,
                                          100000000000000000ULL,
                                          1000000000000000000ULL};

// Decimal digits of a positive value.
int DigitCount(uint64_t v) {
    // log10 from the bit length (1233 / 4096 ~ log10 2) is the count or one below it.
    const int bits = 64 - __builtin_clzll(v | 1);
    const int guess = (bits * 1233) >> 12;  // 0 .. 19
    const uint64_t next = guess < kWordPowers ? kPow10[guess] : 10000000000000000000ULL;
    return std::max(1, guess + (v >= next ? 1 : 0));
}

int DigitCount(unsigned __int128 v) {
    int n = 0;
    while (v > UINT64_MAX) {
        v /= kPow10[18];
        n += 18;
    }
    return n + DigitCount(static_cast<uint64_t>(v));
}

uint64_t Magnitude(int64_t v) {
    return v < 0 ? -static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

unsigned __int128 Magnitude(Wide v) {
    return v < 0 ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
}

// The general path's normalisation of an integer with `s` decimals at unit `index`: mantissa
// in [1, 1000) unless the index would go below units, trailing decimal zeros dropped when
// the number moved up. False when the result must come from the general path after all.
template <class Int>
bool NormaliseInWords(Int& value, int64_t& s, int64_t& index) {
    if (value == 0) {
        return true;
    }
    const int64_t length = DigitCount(Magnitude(value));
    if (length >= s + 4) {
        // At or above 1000: the division by 1000^up only adds decimals, then the trailing
        // zeros within the decimals go.
        const int64_t up = (length - 1 - s) / 3;
        s += 3 * up;
        while (s > 0 && value % 10 == 0) {
            value /= 10;
            --s;
        }
        index += up;
    } else if (length <= s) {
        const int64_t down = (s - length + 1 + 2) / 3;
        for (int64_t i = 0; i < down; ++i) {
            if (__builtin_mul_overflow(value, Int{1000}, &value)) {
                return false;
            }
        }
        index -= down;
    }
    return index >= 0 && s <= BigDecimal::kDivisionDigits;
}

// The value of an integer of at most one limb below 2^63.
bool InWord(mpz_srcptr z, int64_t& out) {
    const int size = z->_mp_size;
    if (size == 0) {
        out = 0;
        return true;
    }
    if (size > 1 || size < -1 || z->_mp_d[0] > static_cast<mp_limb_t>(INT64_MAX)) {
        return false;
    }
    const auto limb = static_cast<int64_t>(z->_mp_d[0]);
    out = size > 0 ? limb : -limb;
    return true;
}

void SetWide(mpz_class& out, Wide v) {
    const bool negative = v < 0;
    unsigned __int128 m = negative ? -static_cast<unsigned __int128>(v)
                                   : static_cast<unsigned __int128>(v);
    const uint64_t lo = static_cast<uint64_t>(m);
    const uint64_t hi = static_cast<uint64_t>(m >> 64);
    if (hi == 0) {
        mpz_set_ui(out.get_mpz_t(), lo);
    } else {
        const uint64_t words[2] = {lo, hi};
        mpz_import(out.get_mpz_t(), 2, -1, sizeof(uint64_t), 0, 0, words);
    }
    if (negative) {
        mpz_neg(out.get_mpz_t(), out.get_mpz_t());
    }
}

}  // namespace

// Both mantissas in machine words and unit indexes close: the whole sum and its normalisation
// in one 64-bit word when it fits, else in 128 bits, with the same steps (and so the same
// result) as the general path.
// Anything out of the ordinary answers false and takes the general path.
// Inlined into the sum: at a few nanoseconds a call is a good part of the cost.
[[gnu::always_inline]] inline bool BigNumber::AddOrSubtractInWords(const BigNumber& a,
                                                                   const BigNumber& b,
                                                                   bool subtract,
                                                                   WordResult& out) {
    int64_t ma = 0, mb = 0;
    if (!InWord(a.number.value_.get_mpz_t(), ma) || !InWord(b.number.value_.get_mpz_t(), mb)) {
        return false;
    }
    const int64_t k = int64_t{a.digits} - b.digits;
    if (k > 6 || k < -6) {
        return false;
    }
    // 1000^-k times a mantissa is the same integer with 3k more decimals.
    const int64_t sa = a.number.scale_ + (k < 0 ? -3 * k : 0);
    const int64_t sb = b.number.scale_ + (k > 0 ? 3 * k : 0);
    const int64_t scale = std::max(sa, sb);
    if (scale - sa >= kWordPowers || scale - sb >= kWordPowers || scale > 30) {
        return false;
    }
    out.wide = false;
    out.scale = scale;
    out.index = k >= 0 ? a.digits : b.digits;
    // One machine word when the aligned mantissas and their sum fit; else 128 bits.
    int64_t x = 0, y = 0, narrow = 0;
    if (!__builtin_mul_overflow(ma, static_cast<int64_t>(kPow10[scale - sa]), &x) &&
        !__builtin_mul_overflow(mb, static_cast<int64_t>(kPow10[scale - sb]), &y) &&
        !(subtract ? __builtin_sub_overflow(x, y, &narrow) : __builtin_add_overflow(x, y, &narrow))) {
        out.narrow = narrow;
        if (NormaliseInWords(out.narrow, out.scale, out.index)) {
            return true;
        }
        out.scale = scale;
        out.index = k >= 0 ? a.digits : b.digits;
    }
    const Wide wx = static_cast<Wide>(ma) * kPow10[scale - sa];
    const Wide wy = static_cast<Wide>(mb) * kPow10[scale - sb];
    out.wideValue = subtract ? wx - wy : wx + wy;
    out.wide = true;
    return NormaliseInWords(out.wideValue, out.scale, out.index);
}

BigNumber::BigNumber(uint64_t magnitude, bool negative, int32_t scale, int32_t d, Raw)
    : number(static_cast<unsigned long>(magnitude)), digits(d) {
    // The integer built in place from the word: one allocation, as plain GMP's sum makes.
    if (negative) {
        mpz_ptr z = number.value_.get_mpz_t();
        z->_mp_size = -z->_mp_size;
    }
    number.scale_ = scale;
}

[[gnu::always_inline]] inline BigNumber BigNumber::AddOrSubtract(const BigNumber& a,
                                                                  const BigNumber& b,
                                                                  bool subtract) {
    WordResult r;
    if (AddOrSubtractInWords(a, b, subtract, r)) {
        if (!r.wide) {
            return BigNumber(Magnitude(r.narrow), r.narrow < 0, static_cast<int32_t>(r.scale),
                             CheckedIndex(r.index), Raw{});
        }
        BigNumber out(BigDecimal(), 0, Raw{});
        SetWide(out.number.value_, r.wideValue);
        out.number.scale_ = static_cast<int32_t>(r.scale);
        out.digits = CheckedIndex(r.index);
        return out;
    }
    return AddOrSubtractInGeneral(a, b, subtract);
}

BigNumber BigNumber::AddOrSubtractInGeneral(const BigNumber& a, const BigNumber& b,
                                            bool subtract) {
    const int64_t k = int64_t{a.digits} - b.digits;
    BigNumber result(BigDecimal(), a.digits, Raw{});
    // 1000^-k times a mantissa is the same integer with 3k more decimals.
    auto shifted = [k](const BigDecimal& m) {
        const int64_t scale = m.scale_ + 3 * (k < 0 ? -k : k);
        detail::CheckSize(m.value_.get_mpz_t(), scale);
        return BigDecimal(m.value_, static_cast<int32_t>(scale), BigDecimal::Unchecked{});
    };
    if (k == 0) {
        result.number = subtract ? BigDecimal::Subtract(a.number, b.number)
                                 : BigDecimal::Add(a.number, b.number);
    } else if (k > 0) {
        const BigDecimal small = shifted(b.number);
        result.number =
            subtract ? BigDecimal::Subtract(a.number, small) : BigDecimal::Add(a.number, small);
    } else {
        const BigDecimal small = shifted(a.number);
        result.number =
            subtract ? BigDecimal::Subtract(small, b.number) : BigDecimal::Add(small, b.number);
        result.digits = b.digits;
    }
    result.Normalize();
    return result;
}

BigNumber BigNumber::Sum(const BigNumber& a, const BigNumber& b) {
    return AddOrSubtract(a, b, false);
}

BigNumber BigNumber::Sum(const BigNumber* a, const BigNumber& b) {
    return AddOrSubtract(a ? *a : Zero(), b, false);
}

BigNumber BigNumber::Difference(const BigNumber& a, const BigNumber& b) {
    return AddOrSubtract(a, b, true);
}

BigNumber BigNumber::Difference(const BigNumber* a, const BigNumber& b) {
    return AddOrSubtract(a ? *a : Zero(), b, true);
}

BigNumber BigNumber::Product(const BigNumber& a, const BigNumber& b) {
    BigNumber result(BigDecimal::Multiply(a.number, b.number),
                     CheckedIndex(int64_t{a.digits} + b.digits), Raw{});
    result.Normalize();
    return result;
}

BigNumber BigNumber::Product(const BigNumber* a, const BigNumber& b) {
    return Product(a ? *a : Zero(), b);
}

BigNumber BigNumber::Quotient(const BigNumber& a, const BigNumber& b) {
    BigNumber result(BigDecimal::Divide(a.number, b.number),
                     CheckedIndex(int64_t{a.digits} - b.digits), Raw{});
    result.Normalize();
    return result;
}

BigNumber BigNumber::Quotient(const BigNumber* a, const BigNumber* b) {
    if (b == nullptr) {
        throw DivideByZeroError();
    }
    return Quotient(a ? *a : Zero(), *b);
}

BigNumber BigNumber::Multiply(double x) const {
    BigNumber result(BigDecimal::Multiply(number, BigDecimal(x)), digits, Raw{});
    result.Normalize();
    return result;
}

BigNumber BigNumber::Divide(double x) const {
    BigNumber result(BigDecimal::Divide(number, BigDecimal(x)), digits, Raw{});
    result.Normalize();
    return result;
}

int BigNumber::CompareTo(const BigNumber& other) const {
    if (IsPositive()) {
        if (other.IsNegative() || other.IsZero()) {
            return 1;
        }
        if (digits != other.digits) {
            return digits < other.digits ? -1 : 1;
        }
        return BigDecimal::Compare(number, other.number);
    }
    if (IsNegative()) {
        if (other.IsPositive() || other.IsZero()) {
            return -1;
        }
        if (digits != other.digits) {
            return digits < other.digits ? 1 : -1;
        }
        return BigDecimal::Compare(number, other.number);
    }
    if (other.IsPositive()) {
        return -1;
    }
    return other.IsNegative() ? 1 : 0;
}

std::size_t BigNumber::GetHashCode() const {
    return number.GetHashCode() ^ (std::hash<int32_t>{}(digits)*0x9e3779b97f4a7c15ULL);
}

BigDecimal BigNumber::ToDecimal() const {
    if (digits >= 0) {
        const uint64_t zeros = 3 * static_cast<uint64_t>(digits);
        if (zeros > static_cast<uint64_t>(BigDecimal::kMaxDigits)) {
            throw OverflowError("Number is too large");
        }
        mpz_class r;
        detail::MulPow10(r.get_mpz_t(), number.value_.get_mpz_t(), zeros);
        return BigDecimal(std::move(r), number.scale_, BigDecimal::Unchecked{});
    }
    const int64_t scale = number.scale_ - 3 * int64_t{digits};
    detail::CheckSize(number.value_.get_mpz_t(), scale);
    return BigDecimal(number.value_, static_cast<int32_t>(scale), BigDecimal::Unchecked{});
}

std::string BigNumber::ToString(int n) const {
    std::string out;
    detail::AppendText(out, number.value_.get_mpz_t(), number.scale_,
                       n < 0 ? 0 : static_cast<uint64_t>(n));
    if (digits >= 0 && digits < static_cast<int32_t>(kNotationCount)) {
        out += NOTATIONS()[static_cast<size_t>(digits)];
    } else {
        out += 'e';
        out += std::to_string(3 * int64_t{digits});
    }
    return out;
}

BigNumber& BigNumber::operator++() {
    *this = Sum(*this, One());
    return *this;
}

BigNumber BigNumber::operator++(int) {
    BigNumber old = *this;
    ++*this;
    return old;
}

BigNumber& BigNumber::operator--() {
    *this = Difference(*this, One());
    return *this;
}

BigNumber BigNumber::operator--(int) {
    BigNumber old = *this;
    --*this;
    return old;
}

}  // namespace bz
