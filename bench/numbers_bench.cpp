// Hot big-number operations of the economy: sums, float scaling, parsing, printing, comparing.
#include <benchmark/benchmark.h>

#include "numbers/BigNumber.h"

namespace {

using bz::BigNumber;

// The units match but the decimals do not: 123.45 has two and 67.8 has one, so the mantissas need
// aligning before they add up to 191.25K.
void BM_SumSameUnit(benchmark::State& state) {
    const BigNumber a = BigNumber::Parse("123.45K");
    const BigNumber b = BigNumber::Parse("67.8K");
    for (auto _ : state) {
        benchmark::DoNotOptimize(BigNumber::Sum(a, b));
    }
}
BENCHMARK(BM_SumSameUnit);

// T is 10^9 times K, so the smaller operand has to be brought to the larger one's unit before the
// digits can be added.
void BM_SumUnitsThreeApart(benchmark::State& state) {
    const BigNumber a = BigNumber::Parse("123.45T");
    const BigNumber b = BigNumber::Parse("67.8K");
    for (auto _ : state) {
        benchmark::DoNotOptimize(BigNumber::Sum(a, b));
    }
}
BENCHMARK(BM_SumUnitsThreeApart);

// Plain GMP on the same mantissas: the aligned integers added into a fresh result, as the
// sums above must build one.
void BM_GmpSumSameUnit(benchmark::State& state) {
    const BigNumber a = BigNumber::Parse("123.45K");
    const BigNumber b = BigNumber::Parse("67.8K");
    const mpz_class x = a.Number().UnscaledValue();
    // The alignment is done once, outside the loop, so the timed part is a bare addition: 12345 +
    // 6780 = 19125, which is 191.25 with two decimals.
    const mpz_class y = b.Number().UnscaledValue() * 10;  // 67.8 to two decimals
    for (auto _ : state) {
        // Declared inside the loop so that creating and freeing the result counts in each pass.
        mpz_class r;
        mpz_add(r.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_GmpSumSameUnit);

void BM_GmpSumUnitsThreeApart(benchmark::State& state) {
    const BigNumber a = BigNumber::Parse("123.45T");
    const BigNumber b = BigNumber::Parse("67.8K");
    const mpz_class x = a.Number().UnscaledValue();
    const mpz_class y = b.Number().UnscaledValue();
    for (auto _ : state) {
        // 123.45T + 67.8K = (12345 x 10^8 + 678) / 10^10 T
        mpz_class r;
        // Unlike the same-unit case, the scaling is timed here. 123.45T is 12345 / 10^2 T, and
        // widening that to the denominator 10^10 takes the factor 10^8. GMP allows the result to
        // be an operand as well, so one variable serves both steps.
        mpz_mul_ui(r.get_mpz_t(), x.get_mpz_t(), 100000000UL);
        mpz_add(r.get_mpz_t(), r.get_mpz_t(), y.get_mpz_t());
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_GmpSumUnitsThreeApart);

void BM_MultiplyFloat(benchmark::State& state) {
    const BigNumber a = BigNumber::Parse("123.45M");
    for (auto _ : state) {
        benchmark::DoNotOptimize(a * 1.15);
    }
}
BENCHMARK(BM_MultiplyFloat);

void BM_DivideFloat(benchmark::State& state) {
    const BigNumber a = BigNumber::Parse("123.45M");
    for (auto _ : state) {
        benchmark::DoNotOptimize(a / 1.15);
    }
}
BENCHMARK(BM_DivideFloat);

void BM_ConstructFromFloat(benchmark::State& state) {
    double x = 1234.5678;
    for (auto _ : state) {
        // The double is converted anew in each pass; no BigNumber is prepared beforehand.
        benchmark::DoNotOptimize(BigNumber(x, 2));
    }
}
BENCHMARK(BM_ConstructFromFloat);

void BM_Parse(benchmark::State& state) {
    for (auto _ : state) {
        // Here parsing is the measured work, while the other benchmarks parse their operands
        // before the loop.
        benchmark::DoNotOptimize(BigNumber::Parse("12.34M"));
    }
}
BENCHMARK(BM_Parse);

void BM_ToString(benchmark::State& state) {
    const BigNumber a = BigNumber::Parse("12.3456M");
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.ToString());
    }
}
BENCHMARK(BM_ToString);

void BM_ToStringLongMantissa(benchmark::State& state) {
    // A third of a thousand has no finite decimal form, so the mantissa is as long as the division
    // lets it get. Dividing before the loop leaves just the printing to be timed.
    const BigNumber a = BigNumber::Parse("1K") / 3.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.ToString());
    }
}
BENCHMARK(BM_ToStringLongMantissa);

void BM_CompareTo(benchmark::State& state) {
    // Unit, whole part and first decimal are equal, so the comparison is settled by the second
    // decimal: 12.34 against 12.30.
    const BigNumber a = BigNumber::Parse("12.345M");
    const BigNumber b = BigNumber::Parse("12.3M");
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.CompareTo(b));
    }
}
BENCHMARK(BM_CompareTo);

}  // namespace
