/*
 * Feeds every draw here from one shared generator, seeded from the clock on first use unless a
 * seed was set earlier. The static helpers add range tests and weighted choices on top of it. A
 * second, fixed seed is drawn once per process from a separate generator; passing shuffle, or
 * calling Reset, rewinds the shared generator to it.
 */
#include "numbers/RandomUtils.h"

#include <limits>

#include "numbers/Clock.h"

namespace bz {
namespace {

// Keeps the low 32 bits of the millisecond clock.
uint32_t ClockSeed() {
    return static_cast<uint32_t>(GetClock().UtcMilliseconds());
}

// Drawn once, at first use, from a generator of its own seeded from the clock.
int32_t& SeedState() {
    static int32_t randomSeed = [] {
        std::mt19937 randomizer(ClockSeed());
        std::uniform_int_distribution<int64_t> whole(std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max() - 1LL);
        return static_cast<int32_t>(whole(randomizer));
    }();
    return randomSeed;
}

}  // namespace

SharedRandomGenerator& SharedRandom() {
    static SharedRandomGenerator generator;
    return generator;
}

// Runs before each raw draw, so a seed set explicitly is never overwritten by the clock.
void SharedRandomGenerator::EnsureSeeded() {
    if (!seeded) {
        Seed(ClockSeed());
    }
}

SharedRandomGenerator::result_type SharedRandomGenerator::operator()() {
    EnsureSeeded();
    return engine();
}

void SharedRandomGenerator::Seed(uint32_t seed) {
    engine.seed(seed);
    seeded = true;
}

float SharedRandomGenerator::Value() {
    // 24 random bits over 2^24 - 1 steps reach both 0 and 1 exactly.
    constexpr float kSteps = 16777215.0f;
    // Dropping 8 of the 32 bits leaves a number that a float holds exactly; 0 gives 0 and 16777215
    // gives 1.
    return static_cast<float>((*this)() >> 8) / kSteps;
}

float SharedRandomGenerator::Range(float minInclusive, float maxInclusive) {
    const float u = Value();
    if (u >= 1.0f) {
        return maxInclusive;  // exact, whatever the rounding of the line below
    }
    return minInclusive + (maxInclusive - minInclusive) * u;
}

// The bounds are widened to 64 bits before the end is moved by one. Reversed bounds are accepted:
// Range(5, 2) draws from 3, 4 and 5. Equal bounds return at once without advancing the generator.
int32_t SharedRandomGenerator::Range(int32_t minInclusive, int32_t maxExclusive) {
    if (minInclusive == maxExclusive) {
        return minInclusive;
    }
    if (minInclusive < maxExclusive) {
        std::uniform_int_distribution<int64_t> d(minInclusive, int64_t{maxExclusive} - 1);
        return static_cast<int32_t>(d(*this));
    }
    std::uniform_int_distribution<int64_t> d(int64_t{maxExclusive} + 1, minInclusive);
    return static_cast<int32_t>(d(*this));
}

// With shuffle the generator is rewound before this draw, so repeated calls with the same bounds
// return the same value.
float RandomUtils::Range(float minInclusive, float maxInclusive, bool shuffle) {
    if (shuffle) {
        Reset();
    }
    return SharedRandom().Range(minInclusive, maxInclusive);
}

int32_t RandomUtils::Range(int32_t minInclusive, int32_t maxExclusive, bool shuffle) {
    if (shuffle) {
        Reset();
    }
    return SharedRandom().Range(minInclusive, maxExclusive);
}

// A match counts as a pass: testVal 30 against 0 to 100 passes for draws 0 to 30, which is 31
// chances in 100. The reverse test passes for draws 30 to 99, so both pass on a draw of 30.
bool RandomUtils::TestRange(int32_t testVal, int32_t minInclusive, int32_t maxExclusive,
                            bool shuffle) {
    return testVal >= Range(minInclusive, maxExclusive, shuffle);
}

bool RandomUtils::TestRangeReverse(int32_t testVal, int32_t minInclusive, int32_t maxExclusive,
                                   bool shuffle) {
    return Range(minInclusive, maxExclusive, shuffle) >= testVal;
}

bool RandomUtils::TestRange(float testVal, float minInclusive, float maxInclusive, bool shuffle) {
    return testVal >= Range(minInclusive, maxInclusive, shuffle);
}

bool RandomUtils::TestRangeReverse(float testVal, float minInclusive, float maxExclusive,
                                   bool shuffle) {
    return testVal <= Range(minInclusive, maxExclusive, shuffle);
}

// Weights 1, 3 and 6 give running sums 1, 4 and 10, so r = 3.5 picks index 1. A zero weight leaves
// the sum unchanged and so is never picked.
int32_t RandomUtils::PickByWeight(std::span<const float> group, float r) {
    float sum = 0.0f;
    for (std::size_t i = 0; i < group.size(); ++i) {
        sum += group[i];
        if (r < sum) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// The weights need not add up to 1, as the draw is scaled to their total. An empty group draws
// from 0 to 0 and falls through to -1.
int32_t RandomUtils::TestGroup(std::span<const float> group) {
    float total = 0.0f;
    for (float w : group) {
        total += w;
    }
    return PickByWeight(group, Range(0.0f, total));
}

// The signed seed is reinterpreted as unsigned, so negative seeds are valid too.
void RandomUtils::Reset() {
    SharedRandom().Seed(static_cast<uint32_t>(SeedState()));
}

void RandomUtils::Shuffle() {
    Reset();
}

int32_t RandomUtils::RandomSeed() {
    return SeedState();
}

}  // namespace bz
