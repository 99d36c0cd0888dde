// The game's one shared random generator and the draws built on it.
#pragma once

#include <cstdint>
#include <random>
#include <span>

namespace bz {

// Process-wide pseudo-random generator. Satisfies UniformRandomBitGenerator, so standard
// distributions can draw from it too. Seeded from the clock at the first draw unless Seed()
// came first. Main thread only; not locked.
class SharedRandomGenerator final {
public:
    using result_type = uint32_t;
    static constexpr result_type min() { return std::mt19937::min(); }
    static constexpr result_type max() { return std::mt19937::max(); }

    result_type operator()();
    void Seed(uint32_t seed);

    // Uniform in [0, 1], both ends included.
    float Value();
    // Uniform float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive);
    // Uniform integer in [minInclusive, maxExclusive); minInclusive when the two are equal;
    // in (maxExclusive, minInclusive] when they come the wrong way round.
    int32_t Range(int32_t minInclusive, int32_t maxExclusive);

private:
    void EnsureSeeded();

    std::mt19937 engine;
    bool seeded = false;
};

SharedRandomGenerator& SharedRandom();

class RandomUtils final {
public:
    RandomUtils() = delete;

    static float Range(float minInclusive, float maxInclusive, bool shuffle = false);
    static int32_t Range(int32_t minInclusive, int32_t maxExclusive, bool shuffle = false);

    // testVal >= a fresh Range(min, max).
    static bool TestRange(int32_t testVal, int32_t minInclusive, int32_t maxExclusive,
                          bool shuffle = false);
    // A fresh Range(min, max) >= testVal.
    static bool TestRangeReverse(int32_t testVal, int32_t minInclusive, int32_t maxExclusive,
                                 bool shuffle = false);
    static bool TestRange(float testVal, float minInclusive, float maxInclusive,
                          bool shuffle = false);
    // testVal <= a fresh float Range(min, max), both ends included.
    static bool TestRangeReverse(float testVal, float minInclusive, float maxExclusive,
                                 bool shuffle = false);

    // Index chosen by the non-negative weights, or -1 for no choice (empty, all zero, or the
    // draw landing exactly on the total).
    static int32_t TestGroup(std::span<const float> group);
    // The choice for a given draw r: the first i whose running sum exceeds r, else -1.
    static int32_t PickByWeight(std::span<const float> group, float r);

    // Re-seed the shared generator with randomSeed, so the draws after it repeat.
    static void Reset();
    static void Shuffle();

    static int32_t RandomSeed();
};

}  // namespace bz
