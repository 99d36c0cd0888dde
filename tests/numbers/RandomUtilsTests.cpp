/*
 * Checks weighted picks, range draws, threshold tests and reseeding. The helpers draw from one
 * shared generator, so a test that needs a known sequence must seed or reset it first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "numbers/RandomUtils.h"

namespace bz {

// The first index whose running sum exceeds the draw wins. Weights 1, 1, 2 give sums 1, 2, 4, so a
// draw of 1.0 picks index 1 and a draw equal to the total picks nothing.
TEST(RandomUtils, TestGroupPicksByRunningSums) {
    const std::vector<float> weights{1, 1, 2};
    struct Case {
        float r;
        int32_t index;
    };
    for (const Case& c : {Case{0.0f, 0}, Case{0.999f, 0}, Case{1.0f, 1}, Case{1.5f, 1},
                          Case{2.0f, 2}, Case{3.99f, 2}, Case{4.0f, -1}}) {
        EXPECT_EQ(RandomUtils::PickByWeight(weights, c.r), c.index) << c.r;
    }
    // A zero weight is never chosen, even at the draw that lands on its running sum.
    EXPECT_EQ(RandomUtils::PickByWeight(std::vector<float>{1, 0, 1}, 1.0f), 2);
}

TEST(RandomUtils, TestGroupWithoutChoice) {
    EXPECT_EQ(RandomUtils::TestGroup(std::vector<float>{}), -1);
    EXPECT_EQ(RandomUtils::TestGroup(std::vector<float>{0, 0, 0}), -1);
    const std::vector<float> onlyLast{0, 0, 5};
    for (int i = 0; i < 100; ++i) {
        const int32_t picked = RandomUtils::TestGroup(onlyLast);
        // A float draw can equal the total weight, so -1 is a legal answer even with one usable
        // entry.
        EXPECT_TRUE(picked == 2 || picked == -1);
    }
}

TEST(RandomUtils, RangesStayInBounds) {
    SharedRandom().Seed(42);
    for (int i = 0; i < 2000; ++i) {
        const int32_t n = RandomUtils::Range(3, 6);
        EXPECT_GE(n, 3);
        EXPECT_LT(n, 6);
        const float f = RandomUtils::Range(-1.0f, 1.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
    }
    EXPECT_EQ(RandomUtils::Range(4, 4), 4);
    // Integer ranges include the first bound and exclude the second, also when reversed: 6 down to
    // 3 yields 4, 5 or 6.
    const int32_t reversed = RandomUtils::Range(6, 3);
    EXPECT_GT(reversed, 3);
    EXPECT_LE(reversed, 6);
    EXPECT_EQ(RandomUtils::Range(INT32_MIN, INT32_MIN + 1), INT32_MIN);
}

// The arguments are chosen so that no draw can change the answer: integers from 0 up to 6 draw at
// most 5, so 5 always passes and 6 always fails the reverse test.
TEST(RandomUtils, ThresholdTests) {
    EXPECT_TRUE(RandomUtils::TestRange(5, 0, 6));
    EXPECT_FALSE(RandomUtils::TestRange(-1, 0, 6));
    EXPECT_TRUE(RandomUtils::TestRangeReverse(0, 0, 6));
    EXPECT_FALSE(RandomUtils::TestRangeReverse(6, 0, 6));
    EXPECT_TRUE(RandomUtils::TestRange(1.0f, 0.0f, 1.0f));
    EXPECT_TRUE(RandomUtils::TestRangeReverse(0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(RandomUtils::TestRangeReverse(1.5f, 0.0f, 1.0f));
}

TEST(RandomUtils, ShuffleRepeatsTheSequenceAfterEachReset) {
    // The third argument rewinds the generator before drawing, hence two equal values.
    const float a = RandomUtils::Range(0.0f, 100.0f, true);
    const float b = RandomUtils::Range(0.0f, 100.0f, true);
    EXPECT_EQ(a, b);

    RandomUtils::Reset();
    // Braced initialisers run left to right, so the draws are stored in sequence order.
    std::vector<uint32_t> first{SharedRandom()(), SharedRandom()(), SharedRandom()()};
    RandomUtils::Shuffle();
    std::vector<uint32_t> second{SharedRandom()(), SharedRandom()(), SharedRandom()()};
    EXPECT_EQ(first, second);
    EXPECT_EQ(RandomUtils::RandomSeed(), RandomUtils::RandomSeed());
}

TEST(RandomUtils, SharedGeneratorIsSeedable) {
    SharedRandom().Seed(7);
    const uint32_t x = SharedRandom()();
    SharedRandom().Seed(7);
    EXPECT_EQ(SharedRandom()(), x);
}

}  // namespace bz
