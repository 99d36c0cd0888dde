// The list widgets (a vertical layout inside a scrolling, clipping viewport) and the
// reduced-motion switch on window transitions and pulses.
#include <gtest/gtest.h>

#include "engine/Input.h"
#include "engine/Layout.h"
#include "engine/Motion.h"
#include "engine/Ui.h"
#include "engine/UiAnimation.h"
#include "engine/World.h"

namespace bz {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A 400 x 300 viewport centred at (540, 960) holding ten 100-high rows with buttons.
class ScrollList : public ::testing::Test {
protected:
    // canvas is a reference to a node inside world, so world has to stay declared before it:
    // members are initialised in declaration order, whatever this list says.
    ScrollList() : canvas(CreateCanvas(world, "C", 3)) {
        viewport = &canvas.CreateChild("List");
        viewport->EnsureRect();
        viewport->SetAnchors({0, 0}, {0, 0});
        viewport->SetSizeDelta({400, 300});
        viewport->SetLocalPosition({540, 960, 0});
        viewport->AddComponent<Image>();
        viewport->AddComponent<RectMask>();
        content = &viewport->CreateChild("Content");
        content->EnsureRect();
        // Top-centre anchor and pivot pin the content's top edge to the viewport's, so added
        // height extends downwards. Row positions are measured from that edge, which is why the
        // tests expect negative y values.
        content->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
        content->SetPivot({0.5f, 1.0f});
        content->SetSizeDelta({400, 10});
        layout = &content->AddComponent<VerticalLayoutGroup>();
        layout->paddingTop = 10;
        layout->paddingBottom = 10;
        layout->spacing = 20;
        for (int i = 0; i < 10; ++i) {
            Node& row = content->CreateChild("Row" + std::to_string(i));
            row.EnsureRect();
            row.SetSizeDelta({380, 100});
            row.AddComponent<Image>();
            row.AddComponent<Button>().AddListener([this, i] { clicked = i; });
        }
        scroll = &viewport->AddComponent<ScrollRect>();
        scroll->_Content = content;
        // This step runs the layout, which places the rows and replaces the content's initial
        // height of 10.
        world.Step(kFrame);
    }
    void Send(RawPointerEvent::Kind kind, glm::vec2 p) {
        // Queued events are handled during a step, so one Send costs one frame and a Flick costs
        // frames + 2.
        world.GetInput().Queue(RawPointerEvent{kind, 0, p, PointerButton::Primary});
        world.Step(kFrame);
    }
    // A finger moving up by dy over the given frames, then lifted.
    void Flick(float dy, int frames) {
        // y = 900 lies on Row1, which spans 880 to 980 before scrolling: the viewport's top is 960
        // + 150 = 1110 and the row's centre sits 180 below it.
        glm::vec2 p{540, 900};
        Send(RawPointerEvent::Kind::Down, p);
        for (int i = 0; i < frames; ++i) {
            p.y += dy / static_cast<float>(frames);
            Send(RawPointerEvent::Kind::Move, p);
        }
        Send(RawPointerEvent::Kind::Up, p);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.Step(kFrame);
        }
    }

    World world;
    Node& canvas;
    Node* viewport = nullptr;
    Node* content = nullptr;
    VerticalLayoutGroup* layout = nullptr;
    ScrollRect* scroll = nullptr;
    int clicked = -1;
};

TEST_F(ScrollList, TheLayoutStacksActiveRowsFromTheTopAndSizesTheContent) {
    EXPECT_FLOAT_EQ(content->RectSize().y, 10 + 10 * 100 + 9 * 20 + 10);
    EXPECT_FLOAT_EQ(content->Child(0)->LocalPosition().y, -60.0f);
    EXPECT_FLOAT_EQ(content->Child(1)->LocalPosition().y, -180.0f);
    // An inactive row gives up its slot and its spacing, so Row1 takes the first place and the
    // height drops from 1200 to 1080.
    content->Child(0)->SetActive(false);
    world.Step(kFrame);
    EXPECT_FLOAT_EQ(content->Child(1)->LocalPosition().y, -60.0f);
    EXPECT_FLOAT_EQ(content->RectSize().y, 10 + 9 * 100 + 8 * 20 + 10);
}

TEST_F(ScrollList, AFlickKeepsGoingSlowsDownAndStopsAtTheEnd) {
    Flick(120, 6);
    const float released = scroll->ScrollOffset();
    EXPECT_GT(released, 90.0f);
    EXPECT_GT(scroll->Velocity(), 0.0f);
    Frames(10);
    EXPECT_GT(scroll->ScrollOffset(), released) << "momentum carries the list on";
    Frames(600);
    // Exact zero, so the velocity has to be cut off at some point; pure decay would leave a tiny
    // remainder.
    EXPECT_EQ(scroll->Velocity(), 0.0f);
    const float settled = scroll->ScrollOffset();
    EXPECT_LE(settled, scroll->MaxOffset());

    // A long fast flick ends exactly at the bottom, never past it; one down at the top.
    Flick(2000, 4);
    Frames(600);
    EXPECT_FLOAT_EQ(scroll->ScrollOffset(), scroll->MaxOffset());
    Flick(-4000, 4);
    Frames(600);
    EXPECT_FLOAT_EQ(scroll->ScrollOffset(), 0.0f);
}

TEST_F(ScrollList, DraggingDoesNotClickARowAndRowsOutsideTheViewAreNotHit) {
    // The finger goes down at 900 and up at 960, both within Row1's 880 to 980, so it is the drag
    // that has to suppress the click, not a release over another row.
    Flick(60, 3);
    EXPECT_EQ(clicked, -1);
    scroll->SetScrollOffset(0.0f);
    world.Step(kFrame);
    // The fourth row sits below the viewport's bottom edge (810): hidden, so not tappable.
    const float rowY = content->Child(3)->WorldRect().Center().y;
    // Row3's centre is 10 + 3 * 120 + 50 = 420 below 1110, that is 690. ASSERT ends the test if
    // the row is visible after all, since the tap below would then prove nothing.
    ASSERT_LT(rowY, 810.0f);
    Send(RawPointerEvent::Kind::Down, {540, rowY});
    Send(RawPointerEvent::Kind::Up, {540, rowY});
    EXPECT_EQ(clicked, -1);
    // A visible one is.
    const float firstY = content->Child(0)->WorldRect().Center().y;
    Send(RawPointerEvent::Kind::Down, {540, firstY});
    Send(RawPointerEvent::Kind::Up, {540, firstY});
    EXPECT_EQ(clicked, 0);
}

class ReducedMotion : public ::testing::Test {
protected:
    // The switch is static and outlives the fixture, so it is cleared here even after a failed
    // check, or later tests would run with reduced motion.
    ~ReducedMotion() override { Motion::SetReduced(false); }
    World world;
};

TEST_F(ReducedMotion, WindowsOnlyFadeAndEndlessPulsesStayStill) {
    Motion::SetReduced(true);
    Node& window = CreateCanvas(world, "L", 3).CreateChild("Window");
    WindowToggle& toggle = window.AddComponent<WindowToggle>();
    toggle.on = {{WindowToggle::Transition::Kind::Fade, 0.25f, 0.0f, Ease::Linear, {}, 0.0f},
                 {WindowToggle::Transition::Kind::Scale, 0.25f, 0.0f, Ease::Linear, {}, 0.5f}};
    toggle.SwitchOn();
    EXPECT_FLOAT_EQ(window.LocalScale().x, 1.0f);
    // Ten frames are about 0.167 s, less than the 0.25 s set above, so a full alpha afterwards
    // shows that the fade was shortened.
    for (int i = 0; i < 10; ++i) {
        world.Step(1.0f / 60.0f);
    }
    EXPECT_FLOAT_EQ(window.GetComponent<CanvasGroup>()->alpha, 1.0f) << "a shorter fade";

    Node& badge = world.CreateNode("badge");
    TweenAnimation& pulse = badge.AddComponent<TweenAnimation>();
    pulse.kind = TweenAnimation::Kind::Scale;
    pulse.to = glm::vec3(2.0f);
    pulse.loops = -1;
    world.Step(0.25f);
    EXPECT_FLOAT_EQ(badge.LocalScale().x, 1.0f);
}

}  // namespace
}  // namespace bz
