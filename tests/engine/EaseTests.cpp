/*
 * Checks the easing curves against known values, at both ends of their range, and with the extra
 * parameters that flash and back curves take. EaseValue does the calculation, while EaseName and
 * ParseEase must agree with each other for each curve.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Ease.h"

namespace bz {
namespace {

// One sample: the curve, the time from 0 to 1, and the value it should give there.
struct EaseCase {
    Ease ease;
    float t;
    float expected;
};

TEST(Ease, KnownValues) {
    // In and out forms mirror each other: OutBounce gives 0.765625 half way and InBounce 1 -
    // 0.765625 = 0.234375. With its default count Flash is a straight line, and its eased forms
    // match the quadratic curves.
    const EaseCase cases[] = {
        {Ease::Linear, 0.3f, 0.3f},          {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},    {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},   {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},   {Ease::OutBounce, 1.0f / 2.75f, 1.0f},
        {Ease::InElastic, 0.5f, -0.015625f}, {Ease::OutElastic, 0.5f, 1.015625f},
        {Ease::Flash, 0.5f, 0.5f},           {Ease::OutFlash, 0.5f, 0.75f},
        {Ease::InFlash, 0.5f, 0.25f},        {Ease::InOutFlash, 0.25f, 0.125f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-4f) << EaseName(c.ease) << " at " << c.t;
    }
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    // Walks the enum by number, so InOutFlash must stay the last value: a curve added after it
    // would not be tested.
    for (int i = 0; i <= static_cast<int>(Ease::InOutFlash); ++i) {
        const Ease e = static_cast<Ease>(i);
        EXPECT_NEAR(EaseValue(e, 0.0f), 0.0f, 1e-5f) << EaseName(e);
        EXPECT_NEAR(EaseValue(e, 1.0f), 1.0f, 1e-5f) << EaseName(e);
        // Out of range times clamp.
        EXPECT_NEAR(EaseValue(e, 1.5f), 1.0f, 1e-5f) << EaseName(e);
        EXPECT_NEAR(EaseValue(e, -0.5f), 0.0f, 1e-5f) << EaseName(e);
        Ease parsed{};
        // Each name has to lead back to its own curve.
        ASSERT_TRUE(ParseEase(EaseName(e), parsed));
        EXPECT_EQ(parsed, e);
    }
    Ease unused{};
    EXPECT_FALSE(ParseEase("OutWobble", unused));
}

TEST(Ease, FlashCountAndDecay) {
    // Two flashes: up, then back down to the start value.
    EXPECT_NEAR(EaseValue(Ease::Flash, 0.5f, 2), 1.0f, 1e-5f);
    // Each of the two flashes takes half the time, so 0.75 is half way down the second one.
    EXPECT_NEAR(EaseValue(Ease::Flash, 0.75f, 2), 0.5f, 1e-5f);
    EXPECT_NEAR(EaseValue(Ease::Flash, 1.0f, 2), 0.0f, 1e-5f);
    // Three flashes end on the end value.
    EXPECT_NEAR(EaseValue(Ease::OutFlash, 1.0f, 3), 1.0f, 1e-5f);
    // With three flashes, two thirds is where the second ends, back at the start value.
    EXPECT_NEAR(EaseValue(Ease::Flash, 2.0f / 3.0f, 3), 0.0f, 1e-5f);
    // Positive decay keeps the later troughs closer to the end value.
    EXPECT_GT(EaseValue(Ease::Flash, 2.0f / 3.0f, 3, 1.0f), 0.3f);
}

TEST(Ease, BackOvershootIsAParameter) {
    // Half way, the remaining 0.5 cubed is 0.125, and 1 - 0.125 = 0.875.
    EXPECT_NEAR(EaseValue(Ease::OutBack, 0.5f, 0.0f), 0.875f, 1e-5f);  // no overshoot: cubic
    EXPECT_GT(EaseValue(Ease::OutBack, 0.8f, 3.0f), 1.0f);
}

}  // namespace
}  // namespace bz
