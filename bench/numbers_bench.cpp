// Hot big-number operations of the economy: sums, float scaling, parsing, printing, comparing.
#include <benchmark/benchmark.h>

#include "numbers/BigNumber.h"

namespace {

using bz::BigNumber;

void BM_SumSameUnit(benchmark::State& state) {
    const BigNumber a = BigNumber::Parse("123.45K");
    const BigNumber b = BigNumber::Parse("67.8K");
    for (auto _ : state) {
        benchmark::DoNotOptimize(BigNumber::Sum(a, b));
    }
}
BENCHMARK(BM_SumSameUnit);

void BM_SumUnitsThreeApart(benchmark::State& state) {
    const BigNumber a = BigNumber::Parse("123.45T");
    const BigNumber b = BigNumber::Parse("67.8K");
    for (auto _ : state) {
        benchmark::DoNotOptimize(BigNumber::Sum(a, b));
    }
}
BENCHMARK(BM_SumUnitsThreeApart);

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
        benchmark::DoNotOptimize(BigNumber(x, 2));
    }
}
BENCHMARK(BM_ConstructFromFloat);

void BM_Parse(benchmark::State& state) {
    for (auto _ : state) {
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
    const BigNumber a = BigNumber::Parse("1K") / 3.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.ToString());
    }
}
BENCHMARK(BM_ToStringLongMantissa);

void BM_CompareTo(benchmark::State& state) {
    const BigNumber a = BigNumber::Parse("12.345M");
    const BigNumber b = BigNumber::Parse("12.3M");
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.CompareTo(b));
    }
}
BENCHMARK(BM_CompareTo);

}  // namespace
