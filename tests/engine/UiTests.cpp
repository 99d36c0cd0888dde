/*
 * Tests the UI layer from layout through hit testing to buttons and window animation, on canvases
 * measuring 1080 by 1920 with y pointing up. Layout tests compute rectangles from anchors, pivots
 * and sizes. Raycast tests stack boxes at known places and ask which node a point hits as order,
 * groups and masks change. The later tests step the world to run transitions, and end with the
 * deferred destruction of child nodes.
 */
#include <gtest/gtest.h>

#include "engine/Ui.h"
#include "engine/World.h"

namespace bz {
namespace {

// A full-screen canvas with a box (centre and size in UI space, y up) that takes hits.
Node& Box(Node& parent, const char* name, glm::vec2 center, glm::vec2 size) {
    Node& n = parent.CreateChild(name);
    n.EnsureRect();
    n.SetAnchors({0, 0}, {0, 0});  // measured from the parent's bottom-left corner
    n.SetSizeDelta(size);
    // For an anchored node the local position is an offset from the anchor. A box at {150, 150}
    // inside a 300 by 300 panel centred on {500, 500} therefore lands at 350 + 150 = 500 on both
    // axes.
    n.SetLocalPosition(glm::vec3(center, 0));
    // The image is what makes the box a raycast target, as a bare rect draws nothing to hit.
    n.AddComponent<Image>();
    return n;
}

TEST(UiLayout, AnchorsPivotAndStretch) {
    World world;
    Node& canvas = CreateCanvas(world, "Canvas", 1);
    EXPECT_EQ(canvas.RectSize(), glm::vec2(1080, 1920));
    Node& bar = canvas.CreateChild("bar");
    bar.EnsureRect();
    bar.SetAnchors({0, 1}, {1, 1});  // stretched along the top edge
    bar.SetPivot({0.5f, 1.0f});
    // On a stretched axis the size delta is added to the anchor span, so the width is 1080 - 40 =
    // 1040. The vertical anchors coincide, so there the height is simply 200.
    bar.SetSizeDelta({-40, 200});
    EXPECT_EQ(bar.RectSize(), glm::vec2(1040, 200));
    const Rect r = bar.WorldRect();
    EXPECT_NEAR(r.min.x, 20, 1e-3);
    // With the pivot on the top edge the bar hangs down from 1920 to 1720.
    EXPECT_NEAR(r.min.y, 1720, 1e-3);
    EXPECT_NEAR(r.Max().y, 1920, 1e-3);
    // A parent's rect change moves the anchored child.
    Node& icon = bar.CreateChild("icon");
    icon.EnsureRect();
    icon.SetAnchors({1, 0.5f}, {1, 0.5f});
    icon.SetSizeDelta({50, 50});
    // The icon is pinned to the bar's right edge: 20 + 1040 = 1060. A delta of -100 leaves a width
    // of 980 between 50 and 1030, which moves the icon to 1030.
    EXPECT_NEAR(icon.Position().x, 1060, 1e-3);
    bar.SetSizeDelta({-100, 200});
    EXPECT_NEAR(icon.Position().x, 1030, 1e-3);
}

TEST(UiLayout, ReparentKeepsTheScreenPlaceOfAnAnchoredNode) {
    World world;
    Node& canvas = CreateCanvas(world, "Canvas", 3);
    Node& pit = Box(canvas, "pit", {300, 400}, {200, 200});
    // The scale and the different pivots make the move a real test. The pit's top right corner is
    // at {450, 550}, so the pet sits at {420, 520} and measures 80 * 1.5 = 120.
    pit.SetLocalScale({1.5f, 1.5f, 1});
    Node& container = Box(canvas, "container", {700, 1200}, {500, 500});
    container.SetPivot({0, 1});
    Node& pet = pit.CreateChild("pet");
    pet.EnsureRect();
    pet.SetAnchors({1, 1}, {1, 1});
    pet.SetSizeDelta({80, 80});
    pet.SetLocalPosition({-20, -20, 0});
    const Rect before = pet.WorldRect();
    // Passing true keeps the world placement. The new parent is unscaled, so the pet has to take
    // on the 1.5 scale itself to stay 120 wide.
    pet.SetParent(&container, true);
    const Rect after = pet.WorldRect();
    EXPECT_NEAR(after.Center().x, before.Center().x, 1e-3);
    EXPECT_NEAR(after.Center().y, before.Center().y, 1e-3);
    EXPECT_NEAR(after.size.x, before.size.x, 1e-3);  // scale carried over
    EXPECT_EQ(container.Child(0), &pet);
}

TEST(UiRaycast, TopmostAcrossLayersAndHierarchy) {
    World world;
    Node& low = CreateCanvas(world, "Low", 1);
    Node& high = CreateCanvas(world, "High", 4);
    Node& a = Box(low, "a", {500, 500}, {400, 400});
    Node& b = Box(low, "b", {500, 500}, {100, 100});  // later sibling: on top
    EXPECT_EQ(RaycastUi(world, {500, 500}).node, &b);
    // The larger box spans 300 to 700 and the smaller 450 to 550, so x = 650 is inside the larger
    // one alone.
    EXPECT_EQ(RaycastUi(world, {650, 500}).node, &a);
    EXPECT_FALSE(RaycastUi(world, {900, 900}));
    Node& c = Box(high, "c", {500, 500}, {50, 50});
    EXPECT_EQ(RaycastUi(world, {500, 500}).node, &c);
    EXPECT_EQ(RaycastUiAll(world, {500, 500}).size(), 3u);
    // Reordering canvases changes the winner.
    high.GetComponent<Canvas>()->sortingOrder = 0;
    EXPECT_EQ(RaycastUi(world, {500, 500}).node, &b);
}

TEST(UiRaycast, CanvasGroupsMasksAndRaycastTargets) {
    World world;
    Node& canvas = CreateCanvas(world, "C", 3);
    Node& under = Box(canvas, "under", {500, 500}, {400, 400});
    Node& panel = Box(canvas, "panel", {500, 500}, {300, 300});
    Node& button = Box(panel, "button", {150, 150}, {100, 100});
    EXPECT_EQ(RaycastUi(world, {500, 500}).node, &button);

    CanvasGroup& group = panel.AddComponent<CanvasGroup>();
    group.interactable = false;  // still blocks
    EXPECT_EQ(RaycastUi(world, {500, 500}).node, &button);
    // Turning off interactable leaves hit testing alone and shows up in the separate group check,
    // which also looks at parent groups.
    EXPECT_FALSE(GroupInteractable(button));
    group.blocksRaycasts = false;  // the whole panel lets touches through
    EXPECT_EQ(RaycastUi(world, {500, 500}).node, &under);
    group.blocksRaycasts = true;
    group.alpha = 0.5f;
    button.AddComponent<CanvasGroup>().alpha = 0.5f;
    // Group alphas multiply up the hierarchy: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(GroupAlpha(button), 0.25f);

    button.GetComponent<Image>()->raycastTarget = false;
    // With the button no longer a target, the hit falls to the panel's own image behind it.
    EXPECT_EQ(RaycastUi(world, {500, 500}).node, &panel);
    // A child outside a masked parent is clipped away.
    Node& outside = Box(panel, "outside", {400, 150}, {100, 100});
    // This child is centred at 350 + 400 = 750, beyond the panel's right edge at 650, yet it can
    // be hit until a mask is added.
    EXPECT_EQ(RaycastUi(world, {750, 500}).node, &outside);
    panel.AddComponent<RectMask>();
    // The lower box ends at x = 700, so nothing is left to hit here once the child is clipped.
    EXPECT_FALSE(RaycastUi(world, {750, 500}));
    panel.SetActive(false);
    EXPECT_EQ(RaycastUi(world, {500, 500}).node, &under);
}

TEST(UiButton, ClickRunsListenersOnlyWhenInteractable) {
    World world;
    Node& canvas = CreateCanvas(world, "C", 3);
    Node& n = Box(canvas, "b", {100, 100}, {50, 50});
    Button& button = n.AddComponent<Button>();
    int clicks = 0;
    const int id = button.AddListener([&clicks] { ++clicks; });
    PointerEventData e;
    button.OnPointerClick(e);
    EXPECT_EQ(clicks, 1);
    button.interactable = false;
    button.OnPointerClick(e);
    button.interactable = true;
    // The group sits on the parent canvas. The button's own flag is on again, so the click is
    // refused because of an ancestor.
    canvas.AddComponent<CanvasGroup>().interactable = false;
    button.OnPointerClick(e);
    EXPECT_EQ(clicks, 1);
    canvas.GetComponent<CanvasGroup>()->interactable = true;
    // Everything is interactable again, so this click is ignored purely because it comes from the
    // secondary button.
    e.button = PointerButton::Secondary;
    button.OnPointerClick(e);
    EXPECT_EQ(clicks, 1);
    button.RemoveListener(id);
    button.Click();
    EXPECT_EQ(clicks, 1);
}

TEST(UiSprite, ParsesAtlasAndName) {
    EXPECT_EQ(SpriteRef::Parse("Atlas/Common:btn_green"), (SpriteRef{"Atlas/Common", "btn_green"}));
    // Without a colon the whole text is the sprite name and the atlas stays empty.
    EXPECT_EQ(SpriteRef::Parse("coin"), (SpriteRef{"", "coin"}));
}

}  // namespace
}  // namespace bz

#include "engine/UiAnimation.h"

namespace bz {
namespace {

void Frames(World& world, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / 0.0625f + 0.5f); ++i) {
        world.Step(0.0625f);
    }
}

TEST(UiAnimation, WindowToggleFadesSlidesAndOptionallyDeactivates) {
    World world;
    Node& window = CreateCanvas(world, "L", 3).CreateChild("Window");
    window.SetLocalPosition({0, 0, 0});
    WindowToggle& t = window.AddComponent<WindowToggle>();
    // Both transitions last 0.25 s and run side by side: a fade up from alpha 0 and a slide from
    // 300 units below the resting place.
    t.on = {{WindowToggle::Transition::Kind::Fade, 0.25f, 0.0f, Ease::Linear, {}, 0.0f},
            {WindowToggle::Transition::Kind::Slide, 0.25f, 0.0f, Ease::Linear, {0, -300, 0}, 0}};
    t.deactivateOnOff = true;
    int done = 0;
    // The start values are applied within this call, so the window does not show for a frame at
    // its final look. The fade's CanvasGroup is present afterwards although the test adds none.
    t.SwitchOn([&done] { ++done; });
    EXPECT_FLOAT_EQ(window.GetComponent<CanvasGroup>()->alpha, 0.0f);
    EXPECT_FLOAT_EQ(window.LocalPosition().y, -300.0f);
    Frames(world, 0.125f);
    EXPECT_NEAR(window.GetComponent<CanvasGroup>()->alpha, 0.5f, 1e-3);
    Frames(world, 0.25f);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(window.LocalPosition().y, 0.0f);
    // Closing before the end still reports the interrupted transition once.
    t.SwitchOff([&done] { ++done; });
    Frames(world, 0.125f);
    // No callback is passed here, so the rise to 2 must come from the interrupted SwitchOff.
    t.SwitchOn();
    EXPECT_EQ(done, 2);
    t.SwitchOff();
    Frames(world, 0.5f);
    // Deactivation waits for the closing transition, which the 0.5 s gives ample time to finish.
    EXPECT_FALSE(window.ActiveSelf());
    EXPECT_FALSE(t.IsOn());
}

TEST(UiAnimation, TemplateTweenLoopsPausesAndRestarts) {
    World world;
    Node& n = world.CreateNode("btn");
    TweenAnimation& a = n.AddComponent<TweenAnimation>();
    a.kind = TweenAnimation::Kind::Scale;
    a.to = glm::vec3(2.0f);
    a.duration = 0.5f;
    a.ease = Ease::Linear;
    // A loop count of -1 repeats without end.
    a.loops = -1;
    a.loopType = LoopType::Yoyo;
    Frames(world, 0.25f);  // starts playing in the first frame
    EXPECT_NEAR(n.LocalScale().x, 1.5f, 1e-3);
    a.Pause();
    Frames(world, 1.0f);
    EXPECT_NEAR(n.LocalScale().x, 1.5f, 1e-3);
    // Restart also lifts the pause: the scale returns to 1 immediately and then moves again.
    a.Restart();
    EXPECT_NEAR(n.LocalScale().x, 1.0f, 1e-3);
    // Of these 0.75 s, 0.5 s go up to 2 and 0.25 s come halfway down to 1.5.
    Frames(world, 0.75f);
    EXPECT_NEAR(n.LocalScale().x, 1.5f, 1e-3);  // on the way back
}

TEST(NodeHierarchy, DestroyChildrenEmptiesTheNodeAtTheEndOfTheFrame) {
    World world;
    Node& list = world.CreateNode("list");
    for (int i = 0; i < 3; ++i) {
        list.CreateChild("item");
    }
    // Children are marked here but stay attached until the step finishes, so code running in the
    // same frame can still see them.
    list.DestroyChildren();
    EXPECT_EQ(list.ChildCount(), 3u);
    world.Step(0.0f);
    EXPECT_EQ(list.ChildCount(), 0u);
    EXPECT_NE(world.Find("list"), nullptr);
}

}  // namespace
}  // namespace bz
