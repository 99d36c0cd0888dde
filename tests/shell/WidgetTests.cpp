/*
 * Checks the sound manager, the progress bar and spinner, the pooled pop-up effects, the
 * collectables and the resource pool through the state they expose. Most widget cases build their
 * nodes by hand in the fixture's world and wire the underscore-named fields directly; one loads
 * its tree from JSON. Animated widgets move on when Step advances time, so each check on them
 * holds for the simulated time reached just before it. The sound cases call the SoundManager
 * singleton and read the clip lists kept by the fake players. The resource pool cases use no
 * window fixture and read from the current asset root, which one of them redirects and puts back.
 */
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "WindowTestSupport.h"
#include "engine/Assets.h"
#include "engine/Template.h"
#include "engine/Ui.h"
#include "persistence/state/CommonDataCollection.h"
#include "shell/widgets/CollectingEffect.h"
#include "shell/widgets/FloatingText.h"
#include "shell/widgets/ProgressBar.h"
#include "shell/windows/ResourcePool.h"
#include "shell/sound/SoundManager.h"
#include "shell/widgets/SpinnerBtn.h"
#include "shell/widgets/TouchTrace.h"
#include "shell/windows/WindowID.h"
#include "support/TestSupport.h"

namespace bz::test {
namespace {

using CDC = CommonDataCollection;

// --- sound -------------------------------------------------------------------------------

class SoundTest : public WindowTest {
protected:
    // The manager is a singleton, so the player lists and clips a test sets land on the one shared
    // object, not on a copy per test.
    SoundManager& Sound() { return SoundManager::Instance(); }
};

// Players are tried in a fixed order, the main one first and then auxEffectPlayers from front to
// back. Three busy-holding players therefore take one effect each, and the fourth call finds no
// taker.
TEST_F(SoundTest, EffectsGoToTheFirstFreePlayerAndAreDroppedWhenAllAreBusy) {
    FakePlayer second;
    Sound().auxEffectPlayers = {&auxPlayer, &second};
    // holds keeps a fake player busy once it has a clip. Without it each player would be free
    // again at once and every effect would land on the main one.
    for (FakePlayer* p : {&mainPlayer, &auxPlayer, &second}) {
        p->holds = true;
    }
    Sound().PlayEffect(Effects::BTN_CLICK);
    Sound().PlayEffect(Effects::WINDOW_TOGGLE);
    Sound().PlayEffect(Effects::HOORAY);
    Sound().PlayEffect(Effects::BTN_CLICK);  // every player busy: dropped
    EXPECT_EQ(mainPlayer.played, std::vector<std::string>{"BTN_CLICK"});
    EXPECT_EQ(auxPlayer.played, std::vector<std::string>{"WINDOW_TOGGLE"});
    EXPECT_EQ(second.played, std::vector<std::string>{"HOORAY"});

    // Only the main player is freed here; the two others still hold, so the next effect has a
    // single place to go.
    mainPlayer.playing = false;  // the main player finished
    Sound().PlayEffect(Effects::HOORAY);
    EXPECT_EQ(mainPlayer.played.back(), "HOORAY");
    // An effect without a clip does nothing.
    mainPlayer.playing = false;
    Sound().SetEffectClip(Effects::RECYCLE_ANIMAL, "");
    Sound().PlayEffect(Effects::RECYCLE_ANIMAL);
    // The two entries are the click and the cheer from above. The main player is free at this
    // point, so a third entry would mean the effect was played after all.
    EXPECT_EQ(mainPlayer.played.size(), 2u);
}

// Windows opening together at start used to stack three or four window sounds that clipped.
TEST_F(SoundTest, TheWindowSoundPlaysAtMostOncePerFrame) {
    FakePlayer second;
    Sound().auxEffectPlayers = {&auxPlayer, &second};
    for (FakePlayer* p : {&mainPlayer, &auxPlayer, &second}) {
        p->holds = true;
    }
    // No Step runs between these calls, so they all fall in one frame. The first takes the main
    // player and the next two are dropped although two players are still free.
    for (int i = 0; i < 3; ++i) {
        Sound().PlayEffect(Effects::WINDOW_TOGGLE);
    }
    Sound().PlayEffect(Effects::HOORAY);  // other effects are not held back
    EXPECT_EQ(mainPlayer.played, std::vector<std::string>{"WINDOW_TOGGLE"});
    EXPECT_EQ(auxPlayer.played, std::vector<std::string>{"HOORAY"});
    EXPECT_TRUE(second.played.empty());
    // A step begins a new frame and lifts the limit. The main and first auxiliary players still
    // hold their clips, so this toggle has to land on the third.
    Step(0.02f);
    Sound().PlayEffect(Effects::WINDOW_TOGGLE);
    EXPECT_EQ(second.played, std::vector<std::string>{"WINDOW_TOGGLE"});
}

// A new building stage used to go silent when button clicks held every player.
TEST_F(SoundTest, ACelebrationTakesOverAClickButOtherEffectsWait) {
    FakePlayer second;
    Sound().auxEffectPlayers = {&auxPlayer, &second};
    for (FakePlayer* p : {&mainPlayer, &auxPlayer, &second}) {
        p->holds = true;
    }
    // Fills the players in order: the merge on the main one, the click on the first auxiliary one,
    // the cheer on the second. The click must sit in the middle to show that the takeover looks
    // for a minor sound and does not just take the first player.
    Sound().PlayEffect(Effects::MERGE);
    Sound().PlayEffect(Effects::BTN_CLICK);
    Sound().PlayEffect(Effects::HOORAY);
    Sound().PlayEffect(Effects::MERGE);  // all busy: dropped
    EXPECT_EQ(mainPlayer.played.size(), 1u);
    // BUILDING_COMPLETE needs no free player as long as one of them is playing a click. The merge
    // just before it had no such right and left the click alone.
    Sound().PlayEffect(Effects::BUILDING_COMPLETE);  // replaces the click, not the merge
    EXPECT_EQ(mainPlayer.played, std::vector<std::string>{"MERGE"});
    EXPECT_EQ(auxPlayer.played, (std::vector<std::string>{"BTN_CLICK", "BUILDING_COMPLETE"}));
    EXPECT_EQ(second.played, std::vector<std::string>{"HOORAY"});
    // The players now hold a merge, BUILDING_COMPLETE and a cheer. Even a celebration cannot push
    // out any of these, so the last list stays as it was.
    Sound().PlayEffect(Effects::NEW_LEVEL);  // nothing minor left: dropped
    EXPECT_EQ(second.played, std::vector<std::string>{"HOORAY"});
}

// Init turns the stored on/off switches into volumes of 1 or 0. The effect setter then has to
// reach players that are already sounding as well as those that start later.
TEST_F(SoundTest, StoredSwitchesSetTheVolumesAndSettersReachEveryPlayer) {
    CDC::SetMusicOn(false);
    CDC::SetSoundOn(true);
    Sound().Init();
    EXPECT_EQ(Sound().GetMusicPitch(), 0.0f);
    EXPECT_EQ(musicPlayer.volume, 0.0f);
    EXPECT_EQ(Sound().GetEffectPitch(), 1.0f);

    // Keeps the main player sounding while the volume changes, and makes the later click go to the
    // auxiliary player.
    mainPlayer.holds = true;
    Sound().PlayEffect(Effects::HOORAY);
    Sound().SetEffectPicth(0.0f);
    EXPECT_EQ(mainPlayer.volume, 0.0f);  // the sounding player is silenced too
    EXPECT_EQ(auxPlayer.volume, 0.0f);
    // Starting a clip must not put the volume back to 1: the click runs on the auxiliary player at
    // the 0 set above.
    Sound().PlayEffect(Effects::BTN_CLICK);
    EXPECT_EQ(auxPlayer.volume, 0.0f);

    // The main player would hold its clip for good here, so only the stop can make it idle.
    Sound().StopEffect();
    EXPECT_FALSE(mainPlayer.IsPlaying());
}

// Asking for the track that is already playing is not treated as a repeat to ignore; each call
// starts it again, hence two equal entries.
TEST_F(SoundTest, PlayMusicTwiceRestartsTheTrack) {
    Sound().PlayMusic(Musics::BGM_GAME);
    Sound().PlayMusic(Musics::BGM_GAME);
    EXPECT_EQ(musicPlayer.played, (std::vector<std::string>{"BGM_GAME", "BGM_GAME"}));
    EXPECT_EQ(musicPlayer.volume, 1.0f);
}

// --- progress bar and spinner -------------------------------------------------------------

TEST_F(WindowTest, ProgressBarClampsAndMovesFillerFlagAndLabel) {
    // The bar is 400 wide and 40 high, and the flag is placed relative to its centre. Along x it
    // runs from -200 to 200, along y from -20 to 20.
    Node& bar = world->CreateNode("Bar");
    bar.SetSizeDelta({400.0f, 40.0f});
    Node& fill = bar.CreateChild("Fill");
    Node& flag = bar.CreateChild("Flag");
    // The odd y of 7 is a marker: it must survive while the flag moves along x, which shows that
    // only the chosen axis is written.
    flag.SetLocalPosition({0.0f, 7.0f, 0.0f});
    Node& label = bar.CreateChild("Label");
    auto& pb = bar.AddComponent<ProgressBar>();
    pb._Filler = &fill.AddComponent<Image>();
    pb._Flag = &flag;
    pb._Label = &label.AddComponent<Text>();

    // 1.5 is clamped to 1 before anything is derived from it, so filler, label and flag agree: 1 *
    // 400 - 200 puts the flag at 200.
    pb.UpdateFill(1.5f);
    EXPECT_EQ(pb.FillAmount(), 1.0f);
    EXPECT_EQ(pb._Filler->fillAmount, 1.0f);
    EXPECT_EQ(pb._Label->text, "100%");
    EXPECT_FLOAT_EQ(flag.LocalPosition().x, 200.0f);
    EXPECT_FLOAT_EQ(flag.LocalPosition().y, 7.0f);

    // 0.256 is 25.6 percent, which the label rounds to 26 while the fill amount itself keeps its
    // fraction.
    pb.SetFillAmount(0.256f);
    EXPECT_EQ(pb._Label->text, "26%");
    // Halves round up, not to even.
    pb.UpdateFill(0.125f);
    // 0.125 is exact in binary, so this is a true half: 12.5 becomes 13, where rounding to even
    // would give 12.
    EXPECT_EQ(pb._Label->text, "13%");
    pb.SetFillAmount(0.256f);
    // The flag follows the exact fraction, not the rounded label: 102.4 - 200 is -97.6. From 26
    // percent it would be -96.
    EXPECT_FLOAT_EQ(flag.LocalPosition().x, 400.0f * 0.256f - 200.0f);
    pb.axis = FlagAxis::Y;
    pb.UpdateFill(-1.0f);
    EXPECT_EQ(pb._Label->text, "0%");
    // -1 is clamped to 0, and on the y axis the height counts: 0 * 40 - 20 is -20.
    EXPECT_FLOAT_EQ(flag.LocalPosition().y, -20.0f);
}

// Five options split the swing from -30 to 30 degrees into sectors of 12. The index is the
// distance from -30 divided by 12 and rounded down: -18 gives 1, 0 gives 2.5 and so 2, 29 gives
// 4.9 and so 4. At exactly 30 the result would be 5, one past the last option, and it reads as 0.
TEST_F(WindowTest, SpinnerPicksTheSectorUnderTheArrow) {
    Node& node = world->CreateNode("Spinner");
    auto& spinner = node.AddComponent<SpinnerBtn>();
    // One node stands in for all five options, since the sector depends on how many there are and
    // not on which nodes they are.
    std::vector<Node*> options(5, &node);
    spinner._Options = options;
    for (auto [angle, option] : std::vector<std::pair<float, int>>{
             {-30.0f, 0}, {-18.0f, 1}, {0.0f, 2}, {29.0f, 4}, {30.0f, 0}}) {
        spinner.SetRotation(angle);
        EXPECT_EQ(spinner.GetOption(), option) << angle;
    }
}

TEST_F(WindowTest, SpinnerSwingsBetweenTheEndsAndReportsSectorChanges) {
    Node& node = world->CreateNode("Spinner");
    Node& arrow = node.CreateChild("Arrow");
    auto& spinner = node.AddComponent<SpinnerBtn>();
    spinner._Arrow = &arrow;
    // Three options make sectors of 20 degrees, so a full swing crosses borders and the listener
    // has something to report.
    spinner._Options = std::vector<Node*>(3, &arrow);
    std::vector<int> switches;
    spinner.AddOnOptionSwitchListener([&switches](int o) { switches.push_back(o); });
    spinner.Trigger();
    float lowest = 0.0f;
    float highest = 0.0f;
    // This makes 180 degrees of travel against a swing of 60, enough to touch both ends whichever
    // way the arrow starts.
    for (int i = 0; i < 180; ++i) {  // 3 s at 60 degrees per second
        Step(kFrame);
        lowest = std::min(lowest, spinner.Rotation());
        highest = std::max(highest, spinner.Rotation());
    }
    EXPECT_GE(highest, 30.0f);
    // One frame turns the arrow by about 1 degree, so it may pass the end slightly before it turns
    // back. The limit of 32 allows that and no more.
    EXPECT_LT(highest, 32.0f);
    EXPECT_LE(lowest, -30.0f);
    // The node reports its angle from 0 to 360 while the spinner counts below zero: a rotation of
    // -10 reads as 350 on the arrow.
    EXPECT_NEAR(arrow.EulerAngles().z,
                spinner.Rotation() < 0 ? spinner.Rotation() + 360.0f : spinner.Rotation(), 0.01f);
    EXPECT_FALSE(switches.empty());
    const float before = spinner.Rotation();
    // Halt freezes the arrow and returns the option under it. Half a second later neither the
    // angle nor the option may have changed.
    const int option = spinner.Halt();
    Step(0.5f);
    EXPECT_EQ(spinner.Rotation(), before);
    EXPECT_EQ(option, spinner.GetOption());
}

// --- pooled effects ----------------------------------------------------------------------

class PoolTest : public WindowTest {
protected:
    // Builds a widget of type T whose template carries a component E. The node stays inactive
    // until _Template is set, so activation comes after the binding is in place. templateOnSelf
    // wins over withTemplate, and with both false the field keeps its default.
    template <class T, class E>
    T& MakeWidget(bool withTemplate, bool templateOnSelf = false) {
        Node& node = world->CreateNode("Widget");
        node.SetActive(false);
        T& widget = node.AddComponent<T>();
        if (templateOnSelf) {
            widget._Template = &node.AddComponent<E>();
        } else if (withTemplate) {
            Node& element = node.CreateChild("Element");
            element.SetSizeDelta({50.0f, 50.0f});
            widget._Template = &element.AddComponent<E>();
            element.AddComponent<Image>();
        }
        node.SetActive(true);
        return widget;
    }
};

TEST_F(PoolTest, TouchMarksAreCappedAndReusedOnceTheyExpire) {
    auto& trace = MakeWidget<TouchTrace, CanvasGroup>(true);
    ASSERT_TRUE(trace.PassedChecks());
    // Before the first pop-up the template may still be showing, as long as no copy has been made
    // from it.
    EXPECT_FALSE(trace._Template->GetNode().ActiveSelf() && trace.MadeCount() > 0);
    // Eleven pop-ups with no time between them, so none has expired. The eleventh finds the cap of
    // ten reached and adds neither an active mark nor a new node.
    for (int i = 0; i < 11; ++i) {
        trace.PopUp({10.0f * i, 0.0f, 0.0f}, true);
    }
    EXPECT_EQ(trace.ActiveCount(), 10u);
    EXPECT_EQ(trace.MadeCount(), 10u);
    EXPECT_FALSE(trace._Template->GetNode().ActiveSelf());  // hidden before the first copy
    Step(0.5f);
    const auto* element = trace.ActivePool().begin()->second;
    // Half a second is the middle of a one-second life, and halfway between 1 and 0.5 is 0.75. The
    // tolerance covers the frame-sized steps.
    EXPECT_NEAR(element->alpha, 0.75f, 0.03f);  // default alpha curve 1 -> 0.5
    EXPECT_NEAR(element->GetNode().LocalScale().x, 0.625f, 0.03f);
    // 1.1 s in all, past the life of every mark. They move from the active to the idle side
    // without being destroyed, so the made count still fits.
    Step(0.6f);
    EXPECT_EQ(trace.ActiveCount(), 0u);
    EXPECT_EQ(trace.IdleCount(), 10u);
    trace.PopUp({0.0f, 0.0f, 0.0f}, true);
    EXPECT_EQ(trace.ActiveCount(), 1u);
    EXPECT_EQ(trace.MadeCount(), 10u);  // a warm pool makes nothing new
}

// Two ways to have no usable template: none is bound, or it sits on the widget's own node. In both
// the checks fail and later pop-ups are ignored instead of crashing.
TEST_F(PoolTest, AWidgetWithoutAUsableTemplateIgnoresPopUps) {
    auto& none = MakeWidget<TouchTrace, CanvasGroup>(false);
    EXPECT_FALSE(none.PassedChecks());
    none.PopUp({0.0f, 0.0f, 0.0f}, true);
    EXPECT_EQ(none.ActiveCount(), 0u);
    // A copy of this template would be a copy of the widget's own node, with the widget on it, so
    // the binding is refused.
    auto& self = MakeWidget<FloatingText, Text>(false, true);
    EXPECT_FALSE(self.PassedChecks());
    self.PopUp("x", {0.0f, 0.0f, 0.0f}, true);
    EXPECT_EQ(self.MadeCount(), 0u);
}

TEST_F(PoolTest, FloatingTextsRiseWithTheirTextAndJitterOnlyWhereAsked) {
    auto& floating = MakeWidget<FloatingText, Text>(true);
    floating._Speed = {0.0f, 100.0f, 0.0f};
    // A random range works only together with its randomness. On x both are set and the start may
    // lie up to 30 either side of 100; on y the range alone must leave the start at exactly 200.
    floating._RandomX = 30.0f;
    floating._RandomnessX = 1.0f;
    floating._RandomY = 30.0f;  // no randomness on y: no jitter there
    floating.PopUp("+5", {100.0f, 200.0f, 0.0f}, true);
    Text* text = floating.ActivePool().begin()->second;
    EXPECT_EQ(text->text, "+5");
    EXPECT_EQ(text->color.a, 1.0f);
    EXPECT_NEAR(text->GetNode().LocalPosition().x, 100.0f, 30.0f);
    EXPECT_FLOAT_EQ(text->GetNode().LocalPosition().y, 200.0f);
    Step(0.5f);
    // Half a second at a speed of 100 lifts the text by 50, from 200 to 250.
    EXPECT_NEAR(text->GetNode().LocalPosition().y, 250.0f, 2.0f);
    EXPECT_NEAR(text->color.a, 0.75f, 0.03f);
}

// Quick taps used to stack their numbers on one spot: each text popping while others rise
// drifts to another side.
TEST_F(PoolTest, FloatingTextsPoppingTogetherFanOutSideways) {
    auto& floating = MakeWidget<FloatingText, Text>(true);
    floating._Speed = {0.0f, 100.0f, 0.0f};
    floating._FanSpeed = 100.0f;
    floating._MaxParticles = 10;
    std::vector<Text*> texts;
    for (int i = 0; i < 3; ++i) {
        floating.PopUp("+1", {0.0f, 0.0f, 0.0f}, true);
        // Finds the text just popped as the one not seen before, so texts ends up in pop order
        // without relying on the order of the pool.
        for (const auto& [id, text] : floating.ActivePool()) {
            if (std::find(texts.begin(), texts.end(), text) == texts.end()) {
                texts.push_back(text);
            }
        }
    }
    ASSERT_EQ(texts.size(), 3u);
    Step(0.5f);
    // Full sideways speed covers 100 * 0.5 = 50. The first text popped with nothing else rising
    // and gets no drift, the second goes left and the third right; the limit of 40 leaves room for
    // stepping.
    EXPECT_NEAR(texts[0]->GetNode().LocalPosition().x, 0.0f, 1.0f) << "a lone tap rises straight";
    EXPECT_LT(texts[1]->GetNode().LocalPosition().x, -40.0f);
    EXPECT_GT(texts[2]->GetNode().LocalPosition().x, 40.0f);
}

TEST_F(PoolTest, CopiesOfATemplateElementKeepEveryComponentAndBinding) {
    // The paths are resolved from the root node, whose own name Effects is left out.
    // Collect/Item/Icon points inside the subtree that is later copied, which is what puts the
    // binding check below to the test.
    const auto tree = nlohmann::json::parse(R"({"name": "Effects", "children": [
        {"name": "Floating", "components": [{"type": "FloatingText", "_Template": "Floating/Text"}],
         "children": [{"name": "Text", "components": [{"type": "Text"}],
                       "children": [{"name": "Tap", "components": [{"type": "Button"}]}]}]},
        {"name": "Collect", "components": [{"type": "CollectingEffectController",
             "_PopPosition": "Collect", "_ItemReceiver": "Collect",
             "_ItemTemplate": "Collect/Item"}],
         "children": [{"name": "Item", "active": false,
                       "components": [{"type": "CollectingAnimation", "_Image": "Collect/Item/Icon"}],
                       "children": [{"name": "Icon", "components": [{"type": "Image"}]}]}]}]})");
    InstantiateResult made = TemplateLoader::Instance().InstantiateTree(tree, nullptr, *world);
    ASSERT_TRUE(made) << made.error;
    auto* floating = made.node->Find("Floating")->GetComponent<FloatingText>();
    ASSERT_NE(floating, nullptr);
    floating->PopUp("+1", {0.0f, 0.0f, 0.0f}, true);
    Text* copy = floating->ActivePool().begin()->second;
    ASSERT_NE(copy, floating->_Template);
    // A component with no field copier (the button) comes along too.
    ASSERT_NE(copy->GetNode().Find("Tap"), nullptr);
    EXPECT_NE(copy->GetNode().Find("Tap")->GetComponent<Button>(), nullptr);

    auto* controller = made.node->Find("Collect")->GetComponent<CollectingEffectController>();
    ASSERT_NE(controller, nullptr);
    // The first item is made within the call itself, so it can be looked at without a Step.
    controller->CollectItem(1);
    ASSERT_EQ(controller->Items().size(), 1u);
    CollectingAnimation& item = *controller->Items().front();
    ASSERT_NE(item._Image, nullptr);
    // Its image binding points into the copy, not at the template's icon.
    EXPECT_EQ(&item._Image->GetNode(), item.GetNode().Find("Icon"));
    EXPECT_TRUE(item._Image->Enabled());
}

// --- collectables ------------------------------------------------------------------------

class CountingReceiver final : public Component, public IItemReceiver {
public:
    // Adds up quantities, not calls: five arrivals of 1 and one arrival of 5 read the same.
    int received = 0;
    void OnItemAdded(int quantity) override { received += quantity; }
};

TEST_F(WindowTest, CollectablesFlyToTheReceiverOneAfterAnother) {
    Node& root = world->CreateNode("Effect");
    // As in the pool tests, the root stays inactive until the controller's fields are bound.
    root.SetActive(false);
    Node& pop = root.CreateChild("Pop");
    Node& receiver = root.CreateChild("Receiver");
    receiver.SetPosition({300.0f, 900.0f, 0.0f});
    auto& counter = receiver.AddComponent<CountingReceiver>();
    Node& item = root.CreateChild("Item");
    item.AddComponent<Image>();
    item.AddComponent<CollectingAnimation>();
    // The template item is hidden so that only its copies are seen in flight.
    item.SetActive(false);
    auto& controller = root.AddComponent<CollectingEffectController>();
    controller._PopPosition = &pop;
    controller._ItemReceiver = &receiver;
    controller._ItemTemplate = &item;
    controller._ExpansionMode = EXPANSION_MODE::EXPLOSION;
    root.SetActive(true);
    EXPECT_EQ(CollectingEffectController::Last(), &controller);

    // Asks for five but finds one item at once; the others follow over time, and after a second
    // all five exist.
    controller.CollectItemAtPosition(5, {100.0f, 100.0f, 0.0f});
    EXPECT_EQ(controller.Items().size(), 1u);
    Step(1.0f);
    EXPECT_EQ(controller.Items().size(), 5u);
    // 2.5 s after the call every item has landed. The total of 5 shows that none was lost and none
    // was counted twice.
    Step(1.5f);
    EXPECT_EQ(counter.received, 5);
    for (const auto& flown : controller.Items()) {
        EXPECT_FALSE(flown->IsRunning());
        EXPECT_NEAR(flown->GetNode().Position().x, 300.0f, 0.5f);
    }
    // Items that finished are reused.
    controller.CollectItem(2);
    Step(1.0f);
    // The two new items come from the five that have landed, so the list does not grow to seven.
    EXPECT_EQ(controller.Items().size(), 5u);
    // Emissions closer together than a flight (quick balloon snaps) reuse whatever has landed:
    // the list stops growing.
    auto burst = [&controller, this](int times) {
        for (int i = 0; i < times; ++i) {
            controller.CollectItem(5);
            Step(0.4f);
        }
    };
    burst(10);
    // Ten bursts let the list grow to the size this pace needs. The thirty that follow keep the
    // same pace, so any growth from here on would mean landed items are not being reused.
    const size_t settled = controller.Items().size();
    burst(30);
    EXPECT_LE(controller.Items().size(), settled);
}

// --- resource pool -----------------------------------------------------------------------

TEST(ResourcePoolTest, AtlasesAreCachedAndMissingOnesAreAskedAgain) {
    ResourcePool& pool = ResourcePool::Instance();
    const SpriteAtlas* atlas = pool.GetAtlas("CommonAtlas");
    ASSERT_NE(atlas, nullptr);
    // Compares addresses: the second ask must return the cached atlas, not an equal one loaded
    // again.
    EXPECT_EQ(pool.GetAtlas("CommonAtlas"), atlas);
    EXPECT_EQ(atlas->Sprites().front().ref.name, "icon_coin_x1");  // index order kept
    const Sprite* coin = pool.GetSpriteItem("CommonAtlas", "icon_coin_x1");
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->ref.ToString(), "Atlas/CommonAtlas:icon_coin_x1");
    // The form that takes atlas and sprite as a pair must reach the very same cached sprite.
    EXPECT_EQ(pool.GetSpriteItem({"CommonAtlas", "icon_coin_x1"}), coin);
    EXPECT_EQ(pool.GetSpriteItem("CommonAtlas", "no_such_sprite"), nullptr);
    EXPECT_EQ(pool.GetAtlas("NoSuchAtlas"), nullptr);
    // Asked twice on purpose: a miss must not leave an entry that reads as found the next time.
    EXPECT_EQ(pool.GetAtlas("NoSuchAtlas"), nullptr);
    EXPECT_EQ(pool.GetSpriteItem("NoSuchAtlas", "x"), nullptr);

    const Prefab* loading = pool.GetWindowItem(WindowID::LoadingView);
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->path, "Prefabs/Windows/LoadingView");
    EXPECT_EQ(pool.GetWindowItem(WindowID::LoadingView), loading);
    EXPECT_EQ(pool.GetGameItem("Nothing"), nullptr);
    EXPECT_EQ(pool.GetMaterial("Nothing"), nullptr);

    // This lookup returns an optional instead of a pointer, so a missing picture shows as an empty
    // value.
    auto raw = pool.GetRawSpriteItem("Atlas/", "CommonAtlas");
    ASSERT_TRUE(raw.has_value());
    EXPECT_GT(raw->width, 0);
    EXPECT_FALSE(pool.GetRawSpriteItem("Atlas/", "Nothing").has_value());
    EXPECT_FALSE(pool.GetJsonString("level_does_not_exist").has_value());
}

// Everything logged while it lives, one message a line.
class LogCapture final {
public:
    // Joins the default logger's existing sinks instead of replacing them. The pattern %v leaves
    // the bare message, without time or level, which lets Count compare whole lines.
    LogCapture() : sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(out)) {
        sink->set_pattern("%v");
        spdlog::default_logger()->sinks().push_back(sink);
    }
    // Detaches only its own sink. The body runs before the members are destroyed, so the logger
    // has let go of the sink before the stream behind it ends.
    ~LogCapture() { std::erase(spdlog::default_logger()->sinks(), sink); }
    // Counts exact matches only; a line that merely contains the text does not count. It reads a
    // copy of the output, so it can be called repeatedly.
    int Count(const std::string& line) const {
        std::istringstream in(out.str());
        int n = 0;
        for (std::string l; std::getline(in, l);) {
            n += l == line ? 1 : 0;
        }
        return n;
    }

private:
    // Must stay declared before sink: members are built in this order, and the sink keeps a
    // reference to this stream.
    std::ostringstream out;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink;
};

TEST(ResourcePoolTest, MissingAssetsLogTheirErrorOnEveryAskAndBadAtlasEntriesAreSkipped) {
    ResourcePool& pool = ResourcePool::Instance();
    {
        LogCapture log;
        // Two rounds, because a remembered miss would log only once; each message is expected
        // twice.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(pool.GetGameItem("Nothing"), nullptr);
            EXPECT_EQ(pool.GetMaterial("Nothing"), nullptr);
            EXPECT_EQ(pool.GetAtlas("NoSuchAtlas"), nullptr);
        }
        EXPECT_EQ(log.Count("Prefab Prefabs/Game/Nothing not exist"), 2);
        EXPECT_EQ(log.Count("Material Materials/Nothing not exist"), 2);
        EXPECT_EQ(log.Count("Atlas Atlas/NoSuchAtlas not exist or have no sprite"), 2);
    }

    const std::filesystem::path previousRoot = Assets::Root();
    const test::TempDir scratch("atlas");
    const std::filesystem::path root = scratch.path();
    std::filesystem::create_directories(root / "Atlas");
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before the atlas is read.
    std::ofstream(root / "Atlas/BadEntriesAtlas.json")
        << R"({"sprites": {"ok": {"x": 1, "y": 2, "w": 3, "h": 4},
                           "odd": {"x": "one", "y": 2, "w": 3, "h": 4}, "bad": 5}})";
    Assets::SetRoot(root);
    const SpriteAtlas* atlas = pool.GetAtlas("BadEntriesAtlas");
    // The root goes back before the first ASSERT, since a failing one leaves the test at once and
    // later tests would look for their assets in the scratch folder.
    Assets::SetRoot(previousRoot);
    std::filesystem::remove_all(root);
    ASSERT_NE(atlas, nullptr);
    // Two of three entries survive. "odd" is kept with its unreadable x taken as 0, while "bad" is
    // a number instead of an object and is skipped.
    ASSERT_EQ(atlas->Count(), 2u);
    EXPECT_EQ(atlas->Find("ok")->height, 4);
    EXPECT_EQ(atlas->Find("odd")->x, 0);
    EXPECT_EQ(atlas->Find("bad"), nullptr);
}

}  // namespace
}  // namespace bz::test
