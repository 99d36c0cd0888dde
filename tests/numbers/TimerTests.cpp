/*
 * Drives Timer by hand in fixed steps of 0.02 s and checks when it ticks, completes and asks to be
 * removed. StepLog hooks both callbacks, keeps its own clock beside the timer and stops stepping
 * once a step returns Remove. Some tests start the timer through Start with _AutoStart set, others
 * through SwitchOn, and some call AddInterval directly to pass a large time at once. Times read
 * from the log's float clock are compared with a tolerance of a few steps, because that clock
 * drifts as it sums.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "numbers/Timer.h"

namespace bz {
namespace {

constexpr float kStep = 0.02f;

// Steps the timer for the given number of engine seconds, recording when each call came.
struct StepLog {
    std::vector<float> intervals;
    std::vector<float> completes;
    std::vector<TimerStep> results;
    float now = 0.0f;
    bool removed = false;

    // Overwrites both callbacks with lambdas that hold this log's address, so the log must stay in
    // place while the timer can still call them.
    void Attach(Timer& timer) {
        timer.onIntervalCall = [this](Timer&) { intervals.push_back(now); };
        timer.onCompleteCall = [this](Timer&) { completes.push_back(now); };
    }
    void Steps(Timer& timer, float seconds) {
        // The float quotient can land just below a whole number, so it is rounded: 1.1 s gives 55
        // steps, where truncation could give 54.
        int n = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < n && !removed; ++i) {
            // The clock moves before the timer does, so a callback records the time at the end of
            // the step that fired it.
            now += kStep;
            TimerStep r = timer.FixedStep(kStep);
            results.push_back(r);
            removed = r == TimerStep::Remove;
        }
    }
};

}  // namespace

TEST(Timer, RepeatsThenCompletesAndAsksForRemoval) {
    Timer timer;
    timer._Interval = 1.0f;
    timer._RepeatCount = 3;
    timer._AutoStart = true;
    StepLog run;
    run.Attach(timer);
    int events = 0;
    timer.OnIntervalEvent.push_back([&] { ++events; });
    timer.OnCompleteEvent.push_back([&] { events += 10; });
    timer.Start();
    run.Steps(timer, 10.0f);

    // With a repeat count of 3 the last tick goes to the completion callback instead of the
    // interval one: intervals near 1 s and 2 s, completion near 3 s.
    ASSERT_EQ(run.intervals.size(), 2u);
    EXPECT_NEAR(run.intervals[0], 1.0f, kStep * 1.5f);
    EXPECT_NEAR(run.intervals[1], 2.0f, kStep * 2.5f);
    ASSERT_EQ(run.completes.size(), 1u);
    EXPECT_NEAR(run.completes[0], 3.0f, kStep * 3.5f);
    // Two interval events add 1 and the completion event adds 10, so 12 also shows that the
    // completion raised no interval event.
    EXPECT_EQ(events, 12);
    EXPECT_TRUE(run.removed);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_FALSE(timer._AutoStart);
    EXPECT_EQ(timer.CurrentCount(), 3);
    EXPECT_NEAR(timer.DeltaTime(), 1.0f, kStep * 1.5f);
}

TEST(Timer, WithoutAutoDestroyItStaysAndStops) {
    Timer timer;
    timer._AutoDestory = false;
    StepLog run;
    run.Attach(timer);
    // Hands back the callback that Attach has just installed, so the log stays hooked while the
    // interval is set.
    timer.SwitchOn(0.5f, timer.onCompleteCall);
    run.Steps(timer, 3.0f);
    EXPECT_EQ(run.completes.size(), 1u);
    EXPECT_EQ(std::count(run.results.begin(), run.results.end(), TimerStep::Complete), 1);
    EXPECT_FALSE(run.removed);
    EXPECT_FALSE(timer.IsRunning());
}

TEST(Timer, DelayHoldsTheFirstTickUntilItPasses) {
    Timer timer;
    timer._Delay = 5.0f;
    timer._Interval = 1.0f;
    timer._RepeatCount = 0;
    timer._AutoStart = true;
    timer.Start();
    StepLog run;
    run.Attach(timer);
    run.Steps(timer, 7.5f);
    ASSERT_GE(run.intervals.size(), 3u);
    // The delay stands in for the first interval and is not added to it: the first tick comes near
    // 5 s, not 6 s, and the next one interval later.
    EXPECT_NEAR(run.intervals[0], 5.0f, kStep * 1.5f);
    EXPECT_NEAR(run.intervals[1], 6.0f, kStep * 2.5f);
    EXPECT_NEAR(timer.DeltaTime(), 1.0f, kStep * 1.5f);
}

TEST(Timer, NotAutoStartedDoesNothingUntilSwitchedOn) {
    Timer timer;
    timer.Start();
    StepLog run;
    run.Attach(timer);
    run.Steps(timer, 3.0f);
    EXPECT_TRUE(run.completes.empty());
    EXPECT_FLOAT_EQ(timer.CurrentTime(), 0.0f);

    // The steps made before this left the timer's time at zero, so the 1.1 s that follow are
    // counted from here.
    timer.SwitchOn();
    EXPECT_TRUE(timer._AutoStart);
    run.Steps(timer, 1.1f);
    EXPECT_EQ(run.completes.size(), 1u);
}

TEST(Timer, OneTickPerStepWithoutCarryOver) {
    Timer timer;
    timer._Interval = 1.0f;
    timer._RepeatCount = 0;
    // 3.5 s spans three intervals but gives a single tick, and the 2.5 s beyond the first interval
    // are dropped. The next tick needs a full second more, which 0.9 + 0.1 supplies, at 3.5 + 1.0
    // = 4.5 s.
    EXPECT_EQ(timer.AddInterval(3.5f), TimerStep::Tick);
    EXPECT_EQ(timer.CurrentCount(), 1);
    EXPECT_FLOAT_EQ(timer.DeltaTime(), 3.5f);
    EXPECT_EQ(timer.AddInterval(0.9f), TimerStep::None);
    EXPECT_EQ(timer.AddInterval(0.1f), TimerStep::Tick);
    EXPECT_FLOAT_EQ(timer.LastTime(), 4.5f);
}

TEST(Timer, SwitchOffKeepsCountersAndSwitchOnResumes) {
    Timer timer;
    StepLog run;
    run.Attach(timer);
    timer.SwitchOn(1.0f, 5, timer.onIntervalCall, timer.onCompleteCall);
    run.Steps(timer, 2.5f);
    ASSERT_EQ(run.intervals.size(), 2u);
    timer.SwitchOff();
    EXPECT_FALSE(timer._AutoStart);
    run.Steps(timer, 5.0f);
    EXPECT_EQ(run.intervals.size(), 2u);
    EXPECT_EQ(timer.CurrentCount(), 2);
    timer.SwitchOn();
    // The half second gathered before SwitchOff still counts: 2.5 s + 0.6 s passes the 3 s mark.
    // Had it been lost, the count would still be 2.
    run.Steps(timer, 0.6f);
    EXPECT_EQ(timer.CurrentCount(), 3);
}

TEST(Timer, SwitchOnWithCallbacksZeroesTheCounters) {
    Timer timer;
    timer._RepeatCount = 0;
    timer.SwitchOn();
    for (int i = 0; i < 200; ++i) {
        timer.FixedStep(kStep);
    }
    ASSERT_GT(timer.CurrentCount(), 0);
    // The form that takes callbacks resets the counters even when both are null, whereas SwitchOn
    // without arguments resumes from them.
    timer.SwitchOn(nullptr, nullptr);
    EXPECT_EQ(timer.CurrentCount(), 0);
    EXPECT_FLOAT_EQ(timer.CurrentTime(), 0.0f);
    EXPECT_FLOAT_EQ(timer.LastTime(), 0.0f);
    EXPECT_FLOAT_EQ(timer.DeltaTime(), 0.0f);
    EXPECT_TRUE(timer.IsRunning());
}

TEST(Timer, CompletionThatRestartsKeepsTheTimer) {
    Timer timer;
    int completes = 0;
    // Replaces the running callback from inside it, as a chained countdown does.
    timer.SwitchOn(0.1f, [&](Timer& t) {
        ++completes;
        // The first two completions start the timer again and the third does not, so only the
        // third leaves it stopped.
        if (completes < 3) {
            t.SwitchOn(0.1f, t.onCompleteCall);
        }
    });
    std::vector<TimerStep> results;
    for (int i = 0; i < 100; ++i) {
        TimerStep r = timer.FixedStep(kStep);
        // A completion whose callback restarted the timer returns Complete, not Remove, so an
        // owner acting on Remove would not drop a running timer.
        if (r != TimerStep::None) {
            results.push_back(r);
        }
    }
    EXPECT_EQ(completes, 3);
    EXPECT_EQ(results, (std::vector<TimerStep>{TimerStep::Complete, TimerStep::Complete,
                                               TimerStep::Remove}));
}

TEST(Timer, RestartZeroesAndRuns) {
    Timer timer;
    timer._RepeatCount = 1;
    timer.SwitchOn();
    timer.AddInterval(2.0f);
    EXPECT_FALSE(timer.IsRunning());
    timer.Restart();
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_TRUE(timer._AutoStart);
    EXPECT_EQ(timer.CurrentCount(), 0);
}

}  // namespace bz

namespace bz {

// Fifty steps of 0.02 s are one second: a float running sum drifts to a tick every 51 steps.
TEST(Timer, FiftyFixedStepsAreExactlyOneSecond) {
    Timer timer;
    std::vector<int> tickSteps;
    // Declared outside the loop because the callback captures it by reference to record the step
    // in which it was called.
    int step = 0;
    timer.SwitchOn(1.0f, 0, [&](Timer& t) {
        tickSteps.push_back(step);
        EXPECT_FLOAT_EQ(t.DeltaTime(), 1.0f);
    }, nullptr);
    // Counting from 1 makes the recorded number equal the steps done so far: 3000 steps must tick
    // at 50, 100 and so on up to 3000.
    for (step = 1; step <= 50 * 60; ++step) {
        timer.FixedStep(kStep);
    }
    ASSERT_EQ(tickSteps.size(), 60u);
    for (size_t i = 0; i < tickSteps.size(); ++i) {
        EXPECT_EQ(tickSteps[i], 50 * static_cast<int>(i + 1)) << i;
    }
}

}  // namespace bz
