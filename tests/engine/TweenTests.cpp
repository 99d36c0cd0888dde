/*
 * Checks the tween engine by animating nodes and UI components, then sampling their values at
 * chosen moments. A tween is built by a chained call, the world's step moves it forward, and the
 * returned handle pauses, restarts or kills it. Sequences place several tweens, gaps and callbacks
 * on one timeline that advances the same way. Linear easing is used where a midpoint is checked,
 * so the expected value is a plain proportion of the elapsed time.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Ui.h"
#include "engine/World.h"

namespace bz {
namespace {

using ::testing::ElementsAre;

constexpr float kFrame = 0.0625f;  // exact in binary, so frame sums hit the marks

void Advance(World& world, float seconds) {
    // Time is rounded to whole frames: 0.5 s is exactly 8, but 0.3 s becomes 5 frames (0.3125 s)
    // and 0.1 s becomes 2 (0.125 s).
    const int frames = static_cast<int>(std::lround(seconds / kFrame));
    for (int i = 0; i < frames; ++i) {
        world.Step(kFrame);
    }
}

TEST(Tween, MoveReachesTheTargetOnTimeAndCompletesOnce) {
    World world;
    Node& n = world.CreateNode("n");
    int completes = 0;
    Tween t =
        DoLocalMove(n, {100, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completes; });
    Advance(world, 0.5f);
    EXPECT_NEAR(n.LocalPosition().x, 50.0f, 1e-3);
    EXPECT_TRUE(t.IsPlaying());
    Advance(world, 0.5f);
    EXPECT_NEAR(n.LocalPosition().x, 100.0f, 1e-3);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t.IsActive());  // auto-killed
    Advance(world, 0.5f);
    EXPECT_EQ(completes, 1);
    t.Restart();  // a killed tween stays dead
    Advance(world, 0.5f);
    EXPECT_NEAR(n.LocalPosition().x, 100.0f, 1e-3);
}

TEST(Tween, DelayLoopsYoyoAndPause) {
    World world;
    Node& n = world.CreateNode("n");
    int steps = 0;
    // The timeline is 0.5 s of delay, growth from 1 to 3 until 1.5 s, then shrinking back until
    // 2.5 s. The delay is spent once, not before each loop.
    Tween t = DoScale(n, 3.0f, 1.0f)
                  .SetEase(Ease::Linear)
                  .SetDelay(0.5f)
                  .SetLoops(2, LoopType::Yoyo)
                  .OnStepComplete([&] { ++steps; });
    Advance(world, 0.5f);
    EXPECT_NEAR(n.LocalScale().x, 1.0f, 1e-3);
    Advance(world, 1.0f);
    EXPECT_NEAR(n.LocalScale().x, 3.0f, 1e-3);
    t.Pause();
    Advance(world, 0.5f);
    // Paused time does not count. After Play, the half second that follows covers the first half
    // of the way back, from 3 to 2.
    EXPECT_NEAR(n.LocalScale().x, 3.0f, 1e-3);
    t.Play();
    Advance(world, 0.5f);
    EXPECT_NEAR(n.LocalScale().x, 2.0f, 1e-3);
    Advance(world, 0.5f);
    EXPECT_NEAR(n.LocalScale().x, 1.0f, 1e-3);
    // Both legs of the yoyo report a step, including the last one that also ends the tween.
    EXPECT_EQ(steps, 2);
}

TEST(Tween, RestartWithoutAutoKillReplaysFromTheStart) {
    World world;
    Node& n = world.CreateNode("n");
    // Without auto-kill the finished tween stays usable, which is what lets Restart work after
    // completion.
    Tween t = DoLocalMoveY(n, 10.0f, 0.5f).SetEase(Ease::Linear).SetAutoKill(false);
    Advance(world, 1.0f);
    EXPECT_TRUE(t.IsComplete());
    t.Restart();
    // Restart puts the start value back at once, before another frame runs.
    EXPECT_NEAR(n.LocalPosition().y, 0.0f, 1e-3);
    Advance(world, 0.25f);
    EXPECT_NEAR(n.LocalPosition().y, 5.0f, 1e-3);
    // Passing true finishes the tween before killing it, so the value jumps from 5 to its target
    // 10.
    t.Kill(true);
    EXPECT_NEAR(n.LocalPosition().y, 10.0f, 1e-3);
}

TEST(Tween, FullTurnsAndFromValues) {
    World world;
    Node& n = world.CreateNode("n");
    // In this mode 720 degrees means two full turns instead of wrapping to no movement. A quarter
    // of the time is 180 degrees, and the finished 720 reads back as 0.
    DoLocalRotate(n, {0, 720, 0}, 1.0f, RotateMode::FastBeyond360).SetEase(Ease::Linear);
    Advance(world, 0.25f);
    EXPECT_NEAR(n.LocalEulerAngles().y, 180.0f, 1e-2);
    Advance(world, 0.75f);
    EXPECT_NEAR(n.LocalEulerAngles().y, 0.0f, 1e-2);

    Node& m = world.CreateNode("m");
    m.SetLocalPosition({0, 0, 0});
    // From reverses the direction: the given 30 becomes the start and the current 0 becomes the
    // end.
    DoLocalMoveY(m, 30.0f, 0.3f).From().SetEase(Ease::OutFlash);
    EXPECT_NEAR(m.LocalPosition().y, 30.0f, 1e-3);  // jumps to the from value at once
    Advance(world, 0.3f);
    EXPECT_NEAR(m.LocalPosition().y, 0.0f, 1e-3);
}

TEST(Tween, FadesAndColours) {
    World world;
    Node& n = world.CreateNode("n");
    CanvasGroup& group = n.AddComponent<CanvasGroup>();
    Image& image = n.AddComponent<Image>();
    Text& text = n.AddComponent<Text>();
    DoFade(group, 0.0f, 0.5f).SetEase(Ease::Linear);
    DoColor(image, Color{1, 0, 0, 1}, 0.5f).SetEase(Ease::Linear);
    DoFade(text, 0.5f, 0.5f).SetEase(Ease::Linear);
    // The setter writes through a reference, so this variable must outlive the frames that run the
    // tween.
    float value = 0.0f;
    DoValue(n, 10.0f, 20.0f, 0.5f, [&value](float v) { value = v; }).SetEase(Ease::Linear);
    // This one keeps the default ease, so it is checked at the end and not halfway.
    DoFillAmount(image, 0.0f, 0.5f);
    Advance(world, 0.25f);
    EXPECT_NEAR(group.alpha, 0.5f, 1e-3);
    EXPECT_NEAR(image.color.g, 0.5f, 1e-3);
    EXPECT_NEAR(value, 15.0f, 1e-3);
    Advance(world, 0.25f);
    EXPECT_NEAR(text.color.a, 0.5f, 1e-3);
    EXPECT_EQ(image.color, (Color{1, 0, 0, 1}));
    EXPECT_NEAR(image.fillAmount, 0.0f, 1e-5);
}

TEST(Sequence, AppendJoinIntervalAndCallbacksInOrder) {
    World world;
    Node& a = world.CreateNode("a");
    Node& b = world.CreateNode("b");
    std::vector<std::string> log;
    Sequence seq = NewSequence(a);
    // The first move takes 0 to 0.5 s, and the joined one starts with it and lasts until 1.0 s.
    // The gap then runs to 1.5 s, where the callback fires, and the move back ends at 2.0 s.
    seq.AppendCallback([&] { log.push_back("start"); })
        .Append(DoLocalMoveX(a, 10.0f, 0.5f).SetEase(Ease::Linear).OnComplete([&] {
            log.push_back("a done");
        }))
        .Join(DoLocalMoveX(b, 20.0f, 1.0f).SetEase(Ease::Linear))
        .AppendInterval(0.5f)
        .AppendCallback([&] { log.push_back("after interval"); })
        .Append(DoLocalMoveX(a, 0.0f, 0.5f).SetEase(Ease::Linear));
    seq.OnComplete([&] { log.push_back("seq done"); });
    EXPECT_FLOAT_EQ(seq.Duration(), 2.0f);
    Advance(world, 0.5f);
    EXPECT_NEAR(a.LocalPosition().x, 10.0f, 1e-3);
    // Half of the joined 1 s move is done here, which proves it started alongside the first move
    // and not after it.
    EXPECT_NEAR(b.LocalPosition().x, 10.0f, 1e-3);
    Advance(world, 1.0f);
    // Exactly 1.5 s have passed, so a callback placed right on the boundary counts as reached.
    EXPECT_THAT(log, ElementsAre("start", "a done", "after interval"));
    // The last move starts from where the first one ended.
    Advance(world, 0.25f);
    EXPECT_NEAR(a.LocalPosition().x, 5.0f, 1e-3);
    Advance(world, 0.25f);
    EXPECT_THAT(log.back(), "seq done");
    EXPECT_NEAR(a.LocalPosition().x, 0.0f, 1e-3);
}

TEST(Sequence, RestartLoopsRewindNestedTweens) {
    World world;
    Node& n = world.CreateNode("n");
    int callbacks = 0;
    Sequence seq = NewSequence(n);
    seq.Append(DoLocalMoveX(n, 10.0f, 0.5f).SetEase(Ease::Linear))
        .AppendCallback([&] { ++callbacks; })
        .SetLoops(3);
    // One cycle lasts 0.5 s, so 0.75 s is the middle of the second. Reading 5 means the nested
    // move was rewound to 0 when the loop began.
    Advance(world, 0.75f);
    EXPECT_NEAR(n.LocalPosition().x, 5.0f, 1e-3);
    Advance(world, 0.75f);
    EXPECT_NEAR(n.LocalPosition().x, 10.0f, 1e-3);
    // The callback sits at the end of the cycle and still runs on the final loop, giving one call
    // per loop.
    EXPECT_EQ(callbacks, 3);
    EXPECT_FALSE(seq.IsActive());
}

TEST(Tween, DestroyingTheNodeKillsItsTweensWithoutCallbacks) {
    World world;
    Node& n = world.CreateNode("n");
    Node& other = world.CreateNode("other");
    bool completed = false;
    bool killedCallback = false;
    Tween t = DoLocalMove(n, {1, 1, 1}, 0.5f).OnComplete([&] { completed = true; }).OnKill([&] {
        killedCallback = true;
    });
    // A sequence owned by another node that moves this one stops touching it too.
    Sequence seq = NewSequence(other);
    seq.AppendInterval(0.1f).Append(DoLocalMoveX(n, 5.0f, 0.5f));
    // Two frames make 0.125 s, past the 0.1 s interval, so the nested move has already begun when
    // its node is destroyed.
    Advance(world, 0.1f);
    n.Destroy();
    Advance(world, 1.0f);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(completed);
    EXPECT_FALSE(killedCallback);
    // A count of zero covers both the node's own tween and the sequence belonging to the surviving
    // node.
    EXPECT_EQ(world.Tweens().Count(), 0u);
    // The handle stays safe to use.
    t.Restart();
    t.Kill();
}

TEST(Tween, TimeScaleAndUnscaledTweens) {
    World world;
    Node& n = world.CreateNode("n");
    Node& m = world.CreateNode("m");
    DoLocalMoveX(n, 10.0f, 1.0f).SetEase(Ease::Linear);
    // SetUpdate(true) puts the tween on unscaled time, so it covers half its distance in 0.5 s
    // while the time scale of 0 holds the other one still.
    DoLocalMoveX(m, 10.0f, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
    world.SetTimeScale(0.0f);
    Advance(world, 0.5f);
    EXPECT_NEAR(n.LocalPosition().x, 0.0f, 1e-3);
    EXPECT_NEAR(m.LocalPosition().x, 5.0f, 1e-3);
}

}  // namespace
}  // namespace bz
