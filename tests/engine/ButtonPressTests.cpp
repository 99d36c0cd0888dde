/*
 * Checks that a button wears its pressed sprite and scale while a press is held over it, and gets
 * its earlier look back when the press ends, slides off, turns into a drag or is cut short. The
 * fixture builds a world with one canvas and one button, and each Send queues a raw pointer event
 * and steps one frame, so the checks that follow see the handled result. ExpectPressed and
 * ExpectRestored describe the two looks in full. A separate test reads the same settings from a
 * JSON template.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/Template.h"
#include "engine/Ui.h"
#include "engine/World.h"

namespace bz {
namespace {

const SpriteRef kUp{"Atlas/Common", "btn_green"};
const SpriteRef kDown{"Atlas/Common", "btn_green_pressed"};
// Uneven and not 1 on two axes, so a button that restored a plain scale of 1 would be caught.
const glm::vec3 kScale{1.2f, 0.8f, 1.0f};

// One 100 x 100 button at (100, 100) with a pressed look, driven through the real input path.
class ButtonPress : public ::testing::Test {
protected:
    ButtonPress() : canvas(CreateCanvas(world, "C", 3)), node(Box("btn", {100, 100})) {
        node.SetLocalScale(kScale);
        button = &node.AddComponent<Button>();
        button->pressedSprite = kDown;
        // A factor on the node's own scale, not a replacement: (1.2, 0.8, 1.0) becomes (1.08,
        // 0.72, 0.9) while pressed.
        button->pressedScale = 0.9f;
        button->AddListener([this] { ++clicks; });
        image = node.GetComponent<Image>();
        image->sprite = kUp;
        world.Step(1.0f / 60.0f);
    }

    // Both anchors sit on the same corner, so the size delta is the whole size: a box centred at
    // (100, 100) reaches from 50 to 150 on each axis. The Image gives the pointer something to
    // hit.
    Node& Box(const char* name, glm::vec2 center) {
        Node& n = canvas.CreateChild(name);
        n.EnsureRect();
        n.SetAnchors({0, 0}, {0, 0});
        n.SetSizeDelta({100, 100});
        n.SetLocalPosition(glm::vec3(center, 0));
        n.AddComponent<Image>();
        return n;
    }
    // Each event gets a frame of its own. The id tells fingers apart, so a press and its release
    // must use the same one.
    void Send(RawPointerEvent::Kind kind, glm::vec2 p, int id = 0) {
        world.GetInput().Queue(RawPointerEvent{kind, id, p, PointerButton::Primary});
        world.Step(1.0f / 60.0f);
    }
    void ExpectPressed() {
        EXPECT_TRUE(button->ShowsPressed());
        EXPECT_EQ(image->sprite, kDown);
        EXPECT_EQ(node.LocalScale(), kScale * 0.9f);
    }
    void ExpectRestored() {
        EXPECT_FALSE(button->ShowsPressed());
        EXPECT_EQ(image->sprite, kUp);
        EXPECT_EQ(node.LocalScale(), kScale);  // exactly, not within a tolerance
    }

    // The order of these members matters: canvas is created in world, and Box uses canvas to
    // create node, all in the constructor's initialiser list.
    World world;
    Node& canvas;
    Node& node;
    // Points into a component that belongs to the node, so it must not be used once the node or
    // component is destroyed.
    Button* button = nullptr;
    Image* image = nullptr;
    int clicks = 0;
};

TEST_F(ButtonPress, HoldShowsPressedLookAndReleaseRestoresIt) {
    Send(RawPointerEvent::Kind::Down, {100, 100});
    ExpectPressed();
    Send(RawPointerEvent::Kind::Move, {104, 102});
    ExpectPressed();
    Send(RawPointerEvent::Kind::Up, {104, 102});
    ExpectRestored();
    EXPECT_EQ(clicks, 1);

    // A second finger on the held button changes nothing; the first one's release ends it.
    Send(RawPointerEvent::Kind::Down, {100, 100}, 0);
    Send(RawPointerEvent::Kind::Down, {90, 90}, 1);
    Send(RawPointerEvent::Kind::Up, {90, 90}, 1);
    ExpectPressed();
    // Cancel brings the look back as a release does, but adds no click: one from the first tap and
    // one from the second finger make 2.
    Send(RawPointerEvent::Kind::Cancel, {100, 100}, 0);
    ExpectRestored();
    EXPECT_EQ(clicks, 2);  // the second finger's tap still clicks
}

TEST_F(ButtonPress, SlidingOffRestoresAndComingBackShowsItAgain) {
    // Gives the finger another control to slide onto. The later move to (700, 700) covers the case
    // with nothing underneath.
    Box("other", {400, 100});
    Send(RawPointerEvent::Kind::Down, {100, 100});
    Send(RawPointerEvent::Kind::Move, {400, 100});
    ExpectRestored();
    // The finger has not been lifted, so returning to the button counts as the same press.
    Send(RawPointerEvent::Kind::Move, {110, 100});
    ExpectPressed();
    Send(RawPointerEvent::Kind::Move, {700, 700});
    Send(RawPointerEvent::Kind::Up, {700, 700});
    ExpectRestored();
    // Only the place of the release matters for the click, and here it is off the button.
    EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonPress, DraggingTheListAroundTheButtonRestoresIt) {
    // A scroll list: dragging it takes the finger away from the button.
    canvas.AddComponent<DragListener>();
    Send(RawPointerEvent::Kind::Down, {100, 100});
    ExpectPressed();
    // (100, 130) is still inside the button, which reaches to 150, so it is the start of the drag
    // that ends the look and not leaving the button.
    Send(RawPointerEvent::Kind::Move, {100, 130});
    ExpectRestored();
    // Unlike sliding off, a drag ends the press for good: back at the starting point the look
    // stays normal.
    Send(RawPointerEvent::Kind::Move, {100, 100});
    ExpectRestored();
    Send(RawPointerEvent::Kind::Up, {100, 100});
    ExpectRestored();
}

TEST_F(ButtonPress, NonInteractableButtonShowsNoPressedLook) {
    // Two switches can block a press: the button's own flag here, and below that of a CanvasGroup
    // on its parent.
    button->interactable = false;
    Send(RawPointerEvent::Kind::Down, {100, 100});
    ExpectRestored();
    Send(RawPointerEvent::Kind::Up, {100, 100});

    button->interactable = true;
    CanvasGroup& group = canvas.AddComponent<CanvasGroup>();
    group.interactable = false;
    Send(RawPointerEvent::Kind::Down, {100, 100});
    ExpectRestored();
    Send(RawPointerEvent::Kind::Up, {100, 100});

    // Switched off while held: the look goes at once and does not come back.
    group.interactable = true;
    Send(RawPointerEvent::Kind::Down, {100, 100});
    ExpectPressed();
    button->interactable = false;
    // The flag is a plain field, so the look is checked after a frame has run. The finger stays
    // down through this step and the next.
    world.Step(1.0f / 60.0f);
    ExpectRestored();
    button->interactable = true;
    world.Step(1.0f / 60.0f);
    ExpectRestored();
    Send(RawPointerEvent::Kind::Up, {100, 100});
    ExpectRestored();
}

// Letting go must undo only what the press itself set. Here sprite and scale are both replaced
// during the press, so writing back the saved btn_green and kScale would wipe out the newer
// values.
TEST_F(ButtonPress, ChangesMadeWhileHeldAreKept) {
    Send(RawPointerEvent::Kind::Down, {100, 100});
    const SpriteRef grey{"Atlas/Common", "btn_grey"};
    image->sprite = grey;
    node.SetLocalScale(glm::vec3(2.0f));
    Send(RawPointerEvent::Kind::Up, {100, 100});
    EXPECT_EQ(image->sprite, grey);
    EXPECT_EQ(node.LocalScale(), glm::vec3(2.0f));
}

TEST_F(ButtonPress, DisabledOrDeactivatedMidPressRestoresAndPressesAgainLater) {
    Send(RawPointerEvent::Kind::Down, {100, 100});
    button->SetEnabled(false);
    // No frame runs between disabling and this check, so SetEnabled itself has to restore the
    // look. The same holds for SetActive below.
    ExpectRestored();
    Send(RawPointerEvent::Kind::Up, {100, 100});
    button->SetEnabled(true);
    world.Step(1.0f / 60.0f);
    ExpectRestored();

    Send(RawPointerEvent::Kind::Down, {100, 100});
    node.SetActive(false);
    ExpectRestored();
    // Switched on again while the finger is still down: the old press must not come back to life.
    node.SetActive(true);
    Send(RawPointerEvent::Kind::Up, {100, 100});
    ExpectRestored();

    // A fresh press has to work after both interruptions, which shows that no stale press state is
    // left behind.
    Send(RawPointerEvent::Kind::Down, {100, 100});
    ExpectPressed();
    Send(RawPointerEvent::Kind::Up, {100, 100});
    ExpectRestored();
}

TEST_F(ButtonPress, DestroyedMidPressLeavesInputWorking) {
    Send(RawPointerEvent::Kind::Down, {100, 100});
    image->Destroy();  // the image goes first, then the whole button
    // Runs a frame with the button still held but its image gone, so the button has to cope
    // without it.
    world.Step(1.0f / 60.0f);
    node.Destroy();
    // The finger is still down although its target no longer exists. The move and the release must
    // pass without touching the destroyed node.
    Send(RawPointerEvent::Kind::Move, {120, 100});
    Send(RawPointerEvent::Kind::Up, {120, 100});

    // Placed on the same spot, so a press still tied to the old button would show up here. It has
    // no pressed sprite, so only its scale changes, from 1 to 0.5 and back.
    Node& next = Box("next", {100, 100});
    Button& other = next.AddComponent<Button>();
    other.pressedScale = 0.5f;
    int otherClicks = 0;
    other.AddListener([&otherClicks] { ++otherClicks; });
    Send(RawPointerEvent::Kind::Down, {100, 100});
    EXPECT_TRUE(other.ShowsPressed());
    EXPECT_EQ(next.LocalScale(), glm::vec3(0.5f));
    Send(RawPointerEvent::Kind::Up, {100, 100});
    EXPECT_EQ(next.LocalScale(), glm::vec3(1.0f));
    EXPECT_EQ(otherClicks, 1);
    EXPECT_EQ(clicks, 0);
}

TEST(ButtonPressTemplate, ReadsPressedLookAndRefusesBadScale) {
    World world;
    Node& layer = CreateCanvas(world, "L", 3);
    const auto tree = nlohmann::json::parse(R"({"name": "B", "children": [
        {"name": "Ok", "components": [{"type": "Image", "sprite": "Atlas/Common:btn_blue"},
            {"type": "Button", "pressedSprite": "Atlas/Common:btn_blue_pressed",
             "pressedScale": 0.92}]},
        {"name": "Bad", "components": [{"type": "Button", "pressedScale": -1}]},
        {"name": "Plain", "components": [{"type": "Button"}]}]})");
    InstantiateResult r = TemplateLoader::Instance().InstantiateTree(tree, &layer, world);
    ASSERT_TRUE(r) << r.error;
    const Button* ok = r.node->Find("Ok")->GetComponent<Button>();
    EXPECT_EQ(ok->pressedSprite, (SpriteRef{"Atlas/Common", "btn_blue_pressed"}));
    EXPECT_FLOAT_EQ(ok->pressedScale, 0.92f);
    // The negative scale is refused and the default of 1 stays, while the rest of the tree still
    // loads.
    EXPECT_FLOAT_EQ(r.node->Find("Bad")->GetComponent<Button>()->pressedScale, 1.0f);
    const Button* plain = r.node->Find("Plain")->GetComponent<Button>();
    EXPECT_TRUE(plain->pressedSprite.Empty());
    EXPECT_FLOAT_EQ(plain->pressedScale, 1.0f);
    // Exactly one warning, so the good button and the plain one were read without complaint.
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].find("pressedScale"), std::string::npos);
}

}  // namespace
}  // namespace bz
