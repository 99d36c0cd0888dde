// The fast paths of BigDecimal and BigNumber against a plain step-by-step version of the same
// arithmetic (loops of x10 and /1000, digit-by-digit division), over many seeded random inputs.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>

#include "numbers/BigNumber.h"
#include "numbers/NumberLocale.h"

namespace bz {

// The general sum, without the word-sized shortcut.
struct BigNumberReference {
    // Lets a test run the general path on operands for which the operators would take the
    // shortcut.
    static BigNumber General(const BigNumber& a, const BigNumber& b, bool subtract) {
        return BigNumber::AddOrSubtractInGeneral(a, b, subtract);
    }
};

namespace {

// The value is v divided by 10 to the power s, so 12340 with s = 3 is 12.340. The scale is part of
// the result and gets compared.
struct Ref {
    mpz_class v;
    long s = 0;
};

// Removes trailing zeros only while there are decimals: 1.500 becomes 1.5 but 100 stays. Zero ends
// with scale 0.
Ref Trim(Ref a) {
    while (a.s > 0 && a.v % 10 == 0) {
        a.v /= 10;
        --a.s;
    }
    return a;
}

// Appends zeros up to scale s without changing the value; a larger scale is left as it is.
Ref Raise(Ref a, long s) {
    while (a.s < s) {
        a.v *= 10;
        ++a.s;
    }
    return a;
}

Ref Add(Ref a, Ref b, bool subtract = false) {
    const long s = std::max(a.s, b.s);
    a = Raise(a, s);
    b = Raise(b, s);
    // The casts are needed because GMP's operators return expression objects of different types,
    // which the conditional operator cannot join.
    return {subtract ? mpz_class(a.v - b.v) : mpz_class(a.v + b.v), s};
}

Ref Mul(const Ref& a, const Ref& b) {
    return {a.v * b.v, a.s + b.s};
}

// Exact quotient if it ends within 100 decimals, otherwise cut toward zero there. The divisor must
// not be zero, which callers make sure of.
Ref Div(const Ref& x, const Ref& y) {
    Ref a = Trim(x);
    Ref b = Trim(y);
    // Each pass multiplies both sides by ten, either by dropping a decimal or by appending a zero,
    // so the ratio stays the same until both are whole.
    while (a.s > 0 || b.s > 0) {
        for (Ref* r : {&a, &b}) {
            if (r->s > 0) {
                --r->s;
            } else {
                r->v *= 10;
            }
        }
    }
    mpz_class A = a.v;
    const mpz_class& B = b.v;
    long n = 0;
    // Each extra digit is one decimal of the result: 10 / 4 becomes 100 / 4 with n = 1, which is
    // 25 with scale 1, or 2.5.
    while (A % B != 0 && n < 100) {
        A *= 10;
        ++n;
    }
    return {A / B, n};
}

int Cmp(const Ref& a, const Ref& b) {
    return sgn(Add(a, b, true).v);
}

Ref Pow(Ref base, long e) {
    if (e == 0) {
        return {1, 0};
    }
    if (e < 0) {
        // Inverting before multiplying matters: the cut at 100 decimals falls on the inverse, and
        // the products that follow are exact.
        base = Div({1, 0}, base);
        e = -e;
    }
    Ref r = base;
    for (; e > 1; --e) {
        r = Mul(r, base);
    }
    return r;
}

// Takes the double apart into sign, exponent and fraction and divides exact integers. The input
// must be finite, since the exponent of NaN and infinity gets no special treatment.
Ref FromDouble(double d) {
    const uint64_t bits = std::bit_cast<uint64_t>(d);
    const long e = static_cast<long>((bits >> 52) & 0x7FF);
    const uint64_t f = bits & ((uint64_t{1} << 52) - 1);
    // Also catches -0.0, which therefore loses its sign.
    if (e == 0 && f == 0) {
        return {0, 0};
    }
    mpz_class m(static_cast<unsigned long>(e ? f + (uint64_t{1} << 52) : f));
    // 1075 is the bias 1023 plus the 52 fraction bits. For 1.5, m is 3 times 2 to the 51 and x is
    // -52, giving 3 / 2. Subnormals have no implicit leading bit and a fixed exponent.
    const long x = e ? e - 1075 : -1074;
    mpz_class num = m, den = 1;
    if (x >= 0) {
        mpz_mul_2exp(num.get_mpz_t(), m.get_mpz_t(), x);
    } else {
        mpz_mul_2exp(den.get_mpz_t(), den.get_mpz_t(), -x);
    }
    if (bits >> 63) {
        num = -num;
    }
    return Div({num, 0}, {den, 0});
}

// The value is n times 1000 to the power d.
struct RefNum {
    Ref n;
    long d = 0;
};

// Moves n to a size from 1 up to but not including 1000 and adjusts d to match: 1500 at unit 0
// becomes 1.5 at unit 1. Zero is returned untouched, even with a negative unit index.
void Normalize(RefNum& x) {
    const Ref zero{0, 0}, thousand{1000, 0}, one{1, 0}, minusOne{-1, 0}, minus{-1000, 0};
    if (Cmp(x.n, zero) == 0) {
        return;
    }
    if (Cmp(x.n, zero) > 0) {
        while (Cmp(x.n, thousand) >= 0) {
            x.n = Div(x.n, thousand), ++x.d;
        }
        while (Cmp(x.n, one) < 0) {
            x.n = Mul(x.n, thousand), --x.d;
        }
    } else {
        while (Cmp(x.n, minus) <= 0) {
            x.n = Div(x.n, thousand), ++x.d;
        }
        while (Cmp(x.n, minusOne) > 0) {
            x.n = Mul(x.n, thousand), --x.d;
        }
    }
    // Must come last, because the loops above can push d below zero. 0.005 at unit 0 first becomes
    // 5.000 at -1 and returns here to 0.005, so a size below 1 is left only at unit 0.
    while (x.d < 0) {
        x.n = Div(x.n, thousand), ++x.d;
    }
}

// Brings the operand with the smaller unit index to the larger one: 5 at unit 2 plus 500 at unit 1
// is 5 + 0.500, so 5.500 at unit 2. The order of operands is kept for subtraction.
RefNum AddNum(RefNum a, const RefNum& b, bool subtract) {
    RefNum r = a;
    if (a.d == b.d) {
        r.n = Add(a.n, b.n, subtract);
    } else if (a.d > b.d) {
        r.n = Add(a.n, Mul(Pow({1000, 0}, b.d - a.d), b.n), subtract);
    } else {
        r.n = Add(Mul(Pow({1000, 0}, a.d - b.d), a.n), b.n, subtract);
        r.d = b.d;
    }
    Normalize(r);
    return r;
}

std::string Text(const Ref& a) {
    std::string digits = mpz_class(abs(a.v)).get_str();
    if (a.s > 0) {
        if (static_cast<long>(digits.size()) < a.s + 1) {
            // Pads so that a digit stands before the separator: 5 with scale 3 becomes 0005 and
            // then 0.005. The sign is left out until the end so that it is not counted.
            digits.insert(0, a.s + 1 - digits.size(), '0');
        }
        digits.insert(digits.size() - a.s, NumberLocale::DecimalSeparator());
    }
    return (sgn(a.v) < 0 ? "-" : "") + digits;
}

BigDecimal Of(const Ref& r) {
    return BigDecimal(r.v, static_cast<int32_t>(r.s));
}

// Compares digits and scale separately, so 1.5 does not pass for 1.50. A failed assertion leaves
// only this helper, not the calling test.
void ExpectSame(const BigDecimal& got, const Ref& want, const std::string& what) {
    ASSERT_EQ(got.UnscaledValue(), want.v) << what;
    ASSERT_EQ(got.GetDecimalCount(), want.s) << what;
}

void ExpectSame(const BigNumber& got, const RefNum& want, const std::string& what) {
    ExpectSame(got.Number(), want.n, what);
    ASSERT_EQ(got.Digits(), want.d) << what;
}

class Random {
public:
    // Fixed seeds make a failure repeatable with the same standard library.
    explicit Random(uint32_t seed) : gen_(seed) {}
    long Int(long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(gen_); }
    Ref Decimal(int maxDigits, long maxScale) {
        const int length = static_cast<int>(Int(1, maxDigits));
        std::string digits;
        for (int i = 0; i < length; ++i) {
            digits.push_back(static_cast<char>('0' + Int(0, 9)));
        }
        // Trailing zeros matter for trimming: make them common.
        if (Int(0, 3) == 0) {
            digits.append(static_cast<size_t>(Int(1, 8)), '0');
        }
        // The base is given because the digits may start with zeros, which GMP would otherwise
        // read as octal.
        mpz_class v(digits, 10);
        if (Int(0, 1)) {
            v = -v;
        }
        return {v, Int(0, maxScale)};
    }
    double Double() {
        switch (Int(0, 3)) {
            case 0:
                return std::uniform_real_distribution<double>(-2000, 2000)(gen_);
            case 1:
                return static_cast<double>(Int(-100000, 100000)) / 8.0;
            case 2: {
                uint64_t bits = std::uniform_int_distribution<uint64_t>()(gen_);
                double d = std::bit_cast<double>(bits);
                // NaN and infinity are replaced, since BigDecimal throws on them.
                return std::isfinite(d) ? d : 1.0;
            }
            default:
                // Reaches into the subnormals and can underflow to zero, so callers that divide by
                // the result have to check it.
                return std::ldexp(static_cast<double>(Int(1, 1L << 53)),
                                  static_cast<int>(Int(-1100, 60)));
        }
    }

private:
    std::mt19937_64 gen_;
};

TEST(BigNumberReference, DecimalDivisionAndFloatsMatchStepByStep) {
    Random rnd(20240601);
    for (int i = 0; i < 3000; ++i) {
        const Ref a = rnd.Decimal(40, 60);
        Ref b = rnd.Decimal(25, 60);
        if (b.v == 0) {
            b.v = 7;
        }
        ExpectSame(BigDecimal::Divide(Of(a), Of(b)), Div(a, b), Text(a) + " / " + Text(b));
        if (i % 4 == 0) {
            // Divisors made of 2s and 5s give exact quotients right at the 100-digit edge.
            Ref p{mpz_class(1) << rnd.Int(0, 120), 0};
            mpz_class five;
            // With powers up to 120, some quotients end before the hundredth decimal and others
            // are cut there.
            mpz_ui_pow_ui(five.get_mpz_t(), 5, rnd.Int(0, 120));
            p.v *= five;
            ExpectSame(BigDecimal::Divide(Of(a), Of(p)), Div(a, p), Text(a) + " / " + Text(p));
        }
        const double d = rnd.Double();
        ExpectSame(BigDecimal(d), FromDouble(d), std::to_string(d));
        ASSERT_EQ(BigDecimal::Compare(Of(a), Of(b)), Cmp(a, b));
        ASSERT_EQ(Of(a).ToString(), Text(a));
    }
}

TEST(BigNumberReference, NormalizeAndArithmeticMatchStepByStep) {
    Random rnd(77);
    for (int i = 0; i < 400; ++i) {
        // Wide unit indices now and then: long runs of /1000 that cut at 100 digits.
        const long reach = i % 10 == 0 ? 40 : 8;
        RefNum a{rnd.Decimal(30, 110), rnd.Int(-reach, reach)};
        RefNum b{rnd.Decimal(30, 60), rnd.Int(-5, 12)};
        // Built from the raw parts before the reference is normalized, so the constructor has to
        // do its own normalizing.
        const BigNumber fa(Of(a.n), static_cast<int32_t>(a.d));
        const BigNumber fb(Of(b.n), static_cast<int32_t>(b.d));
        Normalize(a);
        Normalize(b);
        ExpectSame(fa, a, "normalize " + Text(a.n));
        ExpectSame(fb, b, "normalize " + Text(b.n));
        const std::string pair =
            Text(a.n) + "@" + std::to_string(a.d) + " , " + Text(b.n) + "@" + std::to_string(b.d);
        ExpectSame(fa + fb, AddNum(a, b, false), "sum " + pair);
        ExpectSame(fa - fb, AddNum(a, b, true), "difference " + pair);
        RefNum p{Mul(a.n, b.n), a.d + b.d};
        Normalize(p);
        ExpectSame(fa * fb, p, "product " + pair);
        if (sgn(b.n.v) != 0) {
            RefNum q{Div(a.n, b.n), a.d - b.d};
            Normalize(q);
            ExpectSame(fa / fb, q, "quotient " + pair);
        }
        const double x = rnd.Double();
        RefNum m{Mul(a.n, FromDouble(x)), a.d};
        Normalize(m);
        ExpectSame(fa * x, m, "times float " + pair);
        if (FromDouble(x).v == 0) {
            ASSERT_THROW(fa / x, DivideByZeroError);
        } else {
            RefNum dq{Div(a.n, FromDouble(x)), a.d};
            Normalize(dq);
            ExpectSame(fa / x, dq, "over float " + pair);
        }
        const int n = static_cast<int>(rnd.Int(0, 12));
        // The table covers units 0 to 56. Beyond that the suffix is the power of ten, so unit 57
        // gives e171. A zero can still have a negative unit and takes this form too.
        const std::string suffix =
            a.d >= 0 && a.d <= 56 ? BigNumber::NOTATIONS()[a.d] : "e" + std::to_string(3 * a.d);
        // n counts characters, sign and separator included, and cuts without rounding: -12.5 with
        // n = 3 gives -12. With n = 0 only the suffix is left.
        ASSERT_EQ(fa.ToString(n), Text(a.n).substr(0, static_cast<size_t>(n)) + suffix);
    }
}

TEST(BigNumberReference, FloatPartsMatchStepByStep) {
    Random rnd(5);
    for (int i = 0; i < 600; ++i) {
        const double x = rnd.Double();
        RefNum want{FromDouble(x), rnd.Int(-3, 6)};
        const BigNumber got(x, static_cast<int32_t>(want.d));
        Normalize(want);
        ExpectSame(got, want, "parts " + std::to_string(x));
    }
}

TEST(BigNumberReference, PowMatchesRepeatedProduct) {
    Random rnd(9);
    for (int i = 0; i < 300; ++i) {
        Ref base = rnd.Decimal(6, 5);
        const long e = rnd.Int(-6, 12);
        // Zero has no inverse, and the reference division would divide by zero.
        if (base.v == 0 && e < 0) {
            continue;
        }
        ExpectSame(BigDecimal::Pow(Of(base), e), Pow(base, e),
                   Text(base) + "^" + std::to_string(e));
    }
}

// Sums of word-sized mantissas take a shortcut in 128-bit integers: it must give what the
// general path and the step-by-step version give, scale and unit index included, also where it
// hands over (a unit index that would go negative, units far apart, long decimals).
TEST(BigNumberReference, WordSizedSumsMatchGeneralPathAndStepByStep) {
    Random rnd(2024);
    for (int i = 0; i < 3000; ++i) {
        RefNum a{rnd.Decimal(18, i % 7 == 0 ? 28 : 9), rnd.Int(0, 9)};
        // The unit may start out negative here; the constructor and Normalize both bring it up to
        // 0 unless the value is zero.
        RefNum b{rnd.Decimal(i % 5 == 0 ? 20 : 12, 9), a.d + rnd.Int(-8, 8)};
        if (i % 11 == 0) {
            b.n = a.n;  // equal and opposite: zero results keep their scale
        }
        const BigNumber fa(Of(a.n), static_cast<int32_t>(a.d));
        const BigNumber fb(Of(b.n), static_cast<int32_t>(b.d));
        Normalize(a);
        Normalize(b);
        const std::string pair =
            Text(a.n) + "@" + std::to_string(a.d) + " , " + Text(b.n) + "@" + std::to_string(b.d);
        for (bool subtract : {false, true}) {
            const BigNumber got = subtract ? fa - fb : fa + fb;
            const BigNumber general = BigNumberReference::General(fa, fb, subtract);
            ASSERT_TRUE(got.Equals(general)) << pair << (subtract ? " minus" : " plus");
            // The scale is checked on its own, so this comparison does not depend on whether
            // Equals looks at it.
            ASSERT_EQ(got.Number().GetDecimalCount(), general.Number().GetDecimalCount()) << pair;
            ExpectSame(got, AddNum(a, b, subtract), (subtract ? "difference " : "sum ") + pair);
        }
    }
}

}  // namespace
}  // namespace bz
