/*
 * Runs the window manager through its singleton: windows are opened, closed and reopened by name
 * and layer, scene objects such as the toast strip and the cloud curtain are shown and hidden, and
 * buttons, clicks, drags and drops are bound. TestWindow writes its hooks to a static log and the
 * fake platform records vibrations, so many cases compare recorded entries. Touches are fed in
 * through the backend and take effect as Step runs frames, which also move fades, toasts and
 * curtains. The list binder case at the end needs neither windows nor time.
 */
#include <glm/vec2.hpp>

#include "WindowTestSupport.h"
#include "engine/Input.h"
#include "engine/Ui.h"
#include "engine/UiAnimation.h"
#include "persistence/state/CommonDataCollection.h"
#include "shell/widgets/CloudTransition.h"
#include "shell/widgets/EventListeners.h"
#include "shell/sound/SoundManager.h"
#include "shell/widgets/Toast.h"
#include "shell/windows/UIManager.h"
#include "shell/sound/Vibration.h"
#include "shell/windows/ViewUtils.h"

namespace bz::test {
namespace {

using CDC = CommonDataCollection;

UIManager& UI() {
    return UIManager::Instance();
}

TEST_F(WindowTest, OpenRunsTheTransitionThenTheHookAndASecondOpenDoesNothing) {
    UI().OpenWindow("TestView", 3);
    UI().OpenWindow("TestView", 3);
    // One entry for two calls, so the second open did not run the hook again. The last words are
    // the state the hook saw: transition on, window already in the open list.
    EXPECT_EQ(TestWindow::log, std::vector<std::string>{"open TestView on listed"});
    EXPECT_EQ(EffectCount("WINDOW_TOGGLE"), 1);
    Node* node = UI().GetOpenedWindow("TestView");
    ASSERT_NE(node, nullptr);
    // An open window has to take touches, so its group must block raycasts by now.
    EXPECT_TRUE(node->GetComponent<CanvasGroup>()->blocksRaycasts);
}

TEST_F(WindowTest, CloseRunsTheOffTransitionAndTheHookBeforeTheWindowCountsClosed) {
    UI().OpenWindow("TestView", 3);
    // Needed for the sound count below: the window sound plays at most once per frame, so a close
    // in the same frame as the open would be silent and the count would stay at 1.
    Step(0.02f);
    UI().CloseWindow("TestView", false);
    UI().CloseWindow("TestView", false);  // closed already: nothing
    // The close hook still finds the window listed, with its transition already off. Only after
    // the hook does the window leave the open list.
    EXPECT_EQ(TestWindow::log,
              (std::vector<std::string>{"open TestView on listed", "close TestView off listed"}));
    EXPECT_FALSE(UI().IsWindowOpened("TestView"));
    // An unforced close only hides the window. The instance stays loaded for the next open,
    // although GetOpenedWindow no longer returns it.
    EXPECT_TRUE(UI().IsWindowLoaded("TestView"));
    EXPECT_EQ(EffectCount("WINDOW_TOGGLE"), 2);
    Node* node = UI().GetOpenedWindow("TestView");
    EXPECT_EQ(node, nullptr);
}

TEST_F(WindowTest, AClosedWindowIsKeptAndReopenedWithItsState) {
    UI().OpenWindow("TestView", 3);
    Node* first = UI().GetOpenedWindow("TestView");
    UI().CloseWindow("TestView", false);
    // Gives the off fade time to finish; the node is deactivated at its end and not by CloseWindow
    // itself.
    Step(0.5f);
    EXPECT_FALSE(first->ActiveSelf());  // its template deactivates it after the off fade
    UI().OpenWindow("TestView", 3);
    EXPECT_EQ(UI().GetOpenedWindow("TestView"), first);
    EXPECT_TRUE(first->ActiveInHierarchy());
    // The counter lives in the component, so 2 proves that the same instance ran its open hook
    // both times.
    EXPECT_EQ(first->GetComponent<TestWindow>()->opens, 2);
}

TEST_F(WindowTest, AWindowKeepsTheLayerOfItsFirstLoad) {
    UI().OpenWindow("TestView", 3);
    UI().CloseWindow("TestView", false);
    // Layer 4 is asked for, but the instance kept from the first load stays under layer 3's
    // canvas, and the manager goes on reporting 3.
    UI().OpenWindow("TestView", 4);
    EXPECT_TRUE(UI().IsOpenAtLayer("TestView", 3));
    EXPECT_FALSE(UI().IsOpenAtLayer("TestView", 4));
    EXPECT_EQ(UI().GetOpenedWindow("TestView")->Parent(), &Canvas(3));
    // Other numbers fall back to layer 1's canvas.
    UI().OpenWindow("OtherView", 7);
    EXPECT_EQ(UI().GetOpenedWindow("OtherView")->Parent(), &Canvas(1));
}

TEST_F(WindowTest, ForcedCloseDestroysTheInstanceAndTheNextOpenLoadsAgain) {
    UI().OpenWindow("TestView", 3);
    Node* first = UI().GetOpenedWindow("TestView");
    // Ref can tell that its node is gone and then gives null, which the raw pointer above could
    // not.
    Ref<Node> firstRef(first);
    UI().CloseWindow("TestView", true);
    EXPECT_FALSE(UI().IsWindowLoaded("TestView"));
    // The manager forgets the window at once, but the node is only checked after a frame, when its
    // destruction has been carried out.
    Step(kFrame);
    EXPECT_EQ(firstRef.Get(), nullptr);
    UI().OpenWindow("TestView", 4);
    // With no earlier instance left to keep its place, the layer asked for counts again.
    EXPECT_TRUE(UI().IsOpenAtLayer("TestView", 4));
}

TEST_F(WindowTest, IsOpenOnlyCountsWindowsOnEveryLayerButNotSceneObjects) {
    UI().OpenWindow("TestView", 3);
    EXPECT_TRUE(UI().IsOpenOnly("TestView"));
    // The toast strip is a scene object and not a window, so showing it must not make TestView any
    // less the only one open.
    UI().ShowToast("hello");
    EXPECT_TRUE(UI().IsOpenOnly("TestView"));
    UI().OpenWindow("OtherView", 10);
    // With two windows open neither is the only one, even though they are on different layers.
    EXPECT_FALSE(UI().IsOpenOnly("TestView"));
    EXPECT_FALSE(UI().IsOpenOnly("OtherView"));
    UI().CloseWindow("OtherView", false);
    EXPECT_TRUE(UI().IsOpenOnly("TestView"));
    // Being the only open window requires being open: the closed OtherView does not qualify.
    EXPECT_FALSE(UI().IsOpenOnly("OtherView"));
    // OtherView is still loaded, but the lookup covers open windows only and gives null.
    EXPECT_EQ(UI().GetOpenedWindowComponent<TestWindow>("OtherView"), nullptr);
    EXPECT_NE(UI().GetOpenedWindowComponent<TestWindow>("TestView"), nullptr);
}

TEST_F(WindowTest, AMissingTemplateRecordsNothingAndIsTriedAgain) {
    UI().OpenWindow("MissingView", 3);
    EXPECT_FALSE(UI().IsWindowLoaded("MissingView"));
    EXPECT_FALSE(UI().IsWindowOpened("MissingView"));
    // 0 is the answer for a window with no record. A failed load must leave none behind, or the
    // retry below would be taken for a reopen.
    EXPECT_EQ(UI().GetWindowLayer("MissingView"), 0);
    EXPECT_TRUE(UI().OpenedWindows().empty());
    // The template appears between the two opens. The second one succeeds only because the failure
    // was not remembered.
    WriteTemplate("MissingView",
                  R"({"name": "MissingView", "components": [{"type": "TestWindow"}]})");
    UI().OpenWindow("MissingView", 3);
    EXPECT_TRUE(UI().IsOpenAtLayer("MissingView", 3));
}

TEST_F(WindowTest, HooksThatOpenOtherWindowsSeeTheMapsInOrder) {
    // TestView's open hook opens OtherView; OtherView's hook reads the open list.
    std::vector<std::string> seen;
    // The inner OpenWindow runs while the outer one is still inside its hook, so the manager's
    // records must already be complete when it calls a hook.
    TestWindow::onOpen = [&seen](TestWindow& window) {
        if (window.GetNode().Name() == "TestView") {
            UI().OpenWindow("OtherView", 4);
            return;
        }
        for (const UIManager::Entry& e : UI().OpenedWindows()) {
            seen.push_back(e.id + "@" + std::to_string(e.layer));
        }
    };
    UI().OpenWindow("TestView", 3);
    // TestView is already in the list although its open call has not returned, and entries come in
    // the order of opening.
    EXPECT_EQ(seen, (std::vector<std::string>{"TestView@3", "OtherView@4"}));
    // TestWindow writes its log line before it calls onOpen, so the outer window comes first here
    // even though the inner open finishes earlier.
    EXPECT_EQ(TestWindow::log,
              (std::vector<std::string>{"open TestView on listed", "open OtherView on listed"}));
    ASSERT_EQ(UI().OpenedWindows().size(), 2u);
    EXPECT_EQ(UI().OpenedWindows()[0].id, "TestView");
    EXPECT_EQ(UI().OpenedWindows()[1].layer, 4);
}

TEST_F(WindowTest, AReopenedWindowKeepsItsPlaceInItsLayer) {
    // Within a layer the canvas order decides what draws on top; the manager never reorders.
    UI().OpenWindow("TestView", 3);
    UI().OpenWindow("OtherView", 3);
    Node* test = UI().GetOpenedWindow("TestView");
    Node* other = UI().GetOpenedWindow("OtherView");
    ASSERT_TRUE(test && other);
    const size_t testIndex = test->SiblingIndex();
    const size_t otherIndex = other->SiblingIndex();
    // Fixes the starting order: TestView lies beneath OtherView. Reopening TestView must not lift
    // it above.
    ASSERT_LT(testIndex, otherIndex);
    UI().CloseWindow("TestView", false);
    Step(0.5f);
    UI().OpenWindow("TestView", 3);
    Step(0.5f);
    EXPECT_EQ(test->SiblingIndex(), testIndex);
    EXPECT_EQ(other->SiblingIndex(), otherIndex);
    EXPECT_EQ(Canvas(3).Child(otherIndex), other);
}

TEST_F(WindowTest, SceneObjectsShowAndHideWithoutHooksOrSound) {
    Node* toastNode = UI().OpenSceneObjectWindow("Toast", 10);
    ASSERT_NE(toastNode, nullptr);
    // A second show returns the same node and keeps the layer of the first, 10, not the 4 passed
    // here.
    EXPECT_EQ(UI().OpenSceneObjectWindow("Toast", 4), toastNode);
    EXPECT_EQ(UI().GetWindowLayer("Toast"), 10);
    UI().CloseSceneObjectWindow("Toast", false);
    EXPECT_FALSE(toastNode->ActiveSelf());
    // Closing a name that was never shown must be tolerated.
    UI().CloseSceneObjectWindow("NeverShown", false);
    EXPECT_EQ(EffectCount("WINDOW_TOGGLE"), 0);
}

TEST_F(WindowTest, BaseCameraSwitchesOnlyTheFirstTwoLayers) {
    UI().SwitchBaseCamera(2);
    EXPECT_EQ(UI().BaseCamera(), 2);
    UI().SwitchBaseCamera(3);
    EXPECT_EQ(UI().BaseCamera(), 3);
}

// --- buttons, listeners, vibration ---------------------------------------------------------

class ButtonFeedbackTest : public WindowTest {
protected:
    // Taps the centre of Ok, with a frame after the press and another after the release so that
    // each is handled on its own. TestView must be open, since GetOpenedWindow gives null
    // otherwise.
    void TapOk() {
        Node* ok = UI().GetOpenedWindow("TestView")->Find("Ok");
        const glm::vec2 at = Driver::ScreenCenterTopLeft(*ok);
        backend->FingerDown(0, at);
        Step(kFrame);
        backend->FingerUp(0, at);
        Step(kFrame);
    }
};

TEST_F(ButtonFeedbackTest, ABoundButtonVibratesAndClicksOnlyWithVibrationOn) {
    struct Case {
        bool vibration;
        bool sound;
        int clicks;
        size_t vibrations;
    };
    // The sound switch does not decide whether a click is played: with sound off it still starts,
    // only at volume 0. The vibration switch decides both, so with it off there is neither a click
    // nor a vibration, even with sound on.
    for (const Case c :
         {Case{true, true, 1, 1}, Case{false, true, 0, 0}, Case{true, false, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << "vibration " << c.vibration << " sound " << c.sound);
        CDC::SetVibrationOn(c.vibration);
        CDC::SetSoundOn(c.sound);
        // The stored switches reach the volumes only through Init, so it has to run again for each
        // case.
        SoundManager::Instance().Init();
        mainPlayer.played.clear();
        platform.vibrations.clear();
        UI().OpenWindow("TestView", 3);
        Button* ok = UI().GetOpenedWindow("TestView")->Find("Ok")->GetComponent<Button>();
        // TestView stays open from one round to the next. Listeners from the previous round hold a
        // reference to that round's pressed, which no longer exists, so they must go before the
        // next tap.
        ok->RemoveAllListeners();
        int pressed = 0;
        UI().BindBtnEvent(ok, [&pressed] { ++pressed; });
        mainPlayer.played.clear();
        TapOk();
        EXPECT_EQ(pressed, 1);
        EXPECT_EQ(EffectCount("BTN_CLICK"), c.clicks);
        EXPECT_EQ(platform.vibrations.size(), c.vibrations);
        // Guards the index: with no vibration recorded there is no first element to read.
        if (c.vibrations) {
            EXPECT_EQ(platform.vibrations[0], Vibration::WEAK);
        }
        // Silent with sound off: the effect starts at volume 0.
        if (c.clicks) {
            EXPECT_EQ(mainPlayer.volume, c.sound ? 1.0f : 0.0f);
        }
    }
}

TEST_F(ButtonFeedbackTest, BindingTwiceRunsBothListeners) {
    UI().OpenWindow("TestView", 3);
    Button* ok = UI().GetOpenedWindow("TestView")->Find("Ok")->GetComponent<Button>();
    int pressed = 0;
    UI().BindBtnEvent(ok, [&pressed] { ++pressed; });
    UI().BindBtnEvent(ok, [&pressed] { pressed += 10; });
    UI().BindBtnEvent(ok, nullptr);
    TapOk();
    // 1 from the first listener and 10 from the second; either one alone would leave 1 or 10.
    EXPECT_EQ(pressed, 11);
    // The binding with a null callback still gives feedback, so three bindings make three clicks
    // from a single tap.
    EXPECT_EQ(EffectCount("BTN_CLICK"), 3);
}

TEST_F(ButtonFeedbackTest, ClickListenersReplaceEachOtherAndGiveNoFeedback) {
    UI().OpenWindow("TestView", 3);
    Node* ok = UI().GetOpenedWindow("TestView")->Find("Ok");
    // Takes the Button away so that the tap reaches the plain click listener alone. The step after
    // it lets the removal take effect before anything is bound.
    ok->GetComponent<Button>()->Destroy();
    Step(kFrame);
    int first = 0;
    int second = 0;
    UI().BindClickEvent(ok, [&first] { ++first; });
    UI().BindClickEvent(ok, [&second] { ++second; });
    // A null node is ignored and must not disturb the listener just bound to Ok.
    UI().BindClickEvent(nullptr, [&second] { ++second; });
    TapOk();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(platform.vibrations.empty());
    UI().UnbindClickEvent(ok);
    TapOk();
    // Still 1 from the first tap: after unbinding, a tap reaches nothing.
    EXPECT_EQ(second, 1);
}

TEST_F(ButtonFeedbackTest, DragAndDropListenersNeedEveryCallback) {
    UI().OpenWindow("TestView", 3);
    Node* ok = UI().GetOpenedWindow("TestView")->Find("Ok");
    // The middle callback is missing, so no listener is attached at all, not even for the two that
    // were given.
    UI().AddDragEvent(
        ok, [](PointerEventData&) {}, nullptr, [](PointerEventData&) {});
    EXPECT_EQ(ok->GetComponent<UGUIDragEventListener>(), nullptr);
    std::vector<std::string> events;
    UI().AddDragEvent(
        ok, [&events](PointerEventData&) { events.push_back("begin"); },
        [&events](PointerEventData&) { events.push_back("drag"); },
        [&events](PointerEventData&) { events.push_back("end"); });
    UI().AddDropEvent(ok, [&events](PointerEventData&) { events.push_back("drop"); });
    const glm::vec2 at = Driver::ScreenCenterTopLeft(*ok);
    // Press, move and release each get a frame of their own, so the move is seen as a drag. Ok is
    // both the dragged node and the drop target, so the release 40 to the right must still lie
    // over it.
    backend->FingerDown(0, at);
    Step(kFrame);
    backend->FingerMove(0, at + glm::vec2(40.0f, 0.0f));
    Step(kFrame);
    backend->FingerUp(0, at + glm::vec2(40.0f, 0.0f));
    Step(kFrame);
    // Stops here if too little was recorded, because front and back need a list that is not empty.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), "begin");
    EXPECT_EQ(events.back(), "end");
    // Since "end" is the last entry, finding a drop anywhere means it was delivered before the
    // drag ended.
    EXPECT_NE(std::find(events.begin(), events.end(), "drop"), events.end());
}

TEST_F(WindowTest, VibrateAsksThePlatformOnlyWithVibrationOn) {
    CDC::SetVibrationOn(false);
    UI().Vibrate(50);
    EXPECT_TRUE(platform.vibrations.empty());
    CDC::SetVibrationOn(true);
    UI().Vibrate(200);
    // The length is handed on unchanged and exactly once. The earlier request, made with vibration
    // off, was dropped and not saved up.
    EXPECT_EQ(platform.vibrations, std::vector<int64_t>{200});
}

// --- toast and cloud transition ------------------------------------------------------------

class ToastTest : public WindowTest {
protected:
    // The texts the strip showed, in order, over `seconds`.
    std::vector<std::string> Watch(float seconds) {
        std::vector<std::string> seen;
        Toast* toast = UI().GetSceneObject("Toast")->GetComponent<Toast>();
        for (float t = 0; t < seconds; t += kFrame) {
            Step(kFrame);
            // Adds a text only when it differs from the last one, so a toast shown for many frames
            // gives a single entry. Frames where nothing plays are left out.
            if (toast->IsPlaying() && (seen.empty() || seen.back() != toast->Showing())) {
                seen.push_back(toast->Showing());
            }
        }
        return seen;
    }
};

TEST_F(ToastTest, TextsQueuedWhileOneShowsFollowNewestFirstWithoutDuplicates) {
    UI().ShowToast("A");
    // Lets A start showing, so the texts that follow have to wait in the queue.
    Step(kFrame);
    UI().ShowToast("B");
    UI().ShowToast("C");
    // B is waiting already, so this call neither adds it again nor moves it ahead of C. That is
    // why C, queued after the first B, comes next.
    UI().ShowToast("B");
    std::vector<std::string> seen{"A"};
    // Watch usually starts while A is still up and reports it once more; the comparison drops that
    // repeat. Ten seconds cover three toasts of about 3 s each.
    for (const auto& s : Watch(10.0f)) {
        if (s != seen.back()) {
            seen.push_back(s);
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "C", "B"}));
}

TEST_F(ToastTest, EachToastFadesInHoldsAndFadesOutThenTheStripHides) {
    // No frame passes between the two calls, so A has not started when B arrives and loses its
    // turn. In the case above a step let A start first.
    UI().ShowToast("A");
    UI().ShowToast("B");
    Node* node = UI().GetSceneObject("Toast");
    auto* group = node->GetComponent<CanvasGroup>();
    Step(kFrame);
    // About 0.27 s in, the strip is partly faded in, hence an alpha between the two limits.
    Step(0.25f);
    EXPECT_GT(group->alpha, 0.2f);
    EXPECT_LT(group->alpha, 1.0f);
    // About 1.77 s in, the fade is over and the text is held at full alpha.
    Step(1.5f);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    Step(1.0f);  // 2.77 s: fading out; the newer text came first
    EXPECT_EQ(node->GetComponent<Toast>()->Showing(), "B");
    EXPECT_LT(group->alpha, 1.0f);
    Step(0.4f);  // past 3 s: the first has gone, the second shows
    EXPECT_EQ(node->GetComponent<Toast>()->Showing(), "A");
    EXPECT_TRUE(node->ActiveSelf());
    // About 6.3 s in all, past two toasts of 3 s. With the queue empty the strip hides itself and
    // leaves the list of shown scene objects.
    Step(3.1f);
    EXPECT_FALSE(node->ActiveSelf());
    EXPECT_TRUE(UI().ShownSceneObjects().empty());
    // Shown again for the next text.
    UI().ShowToast("again");
    EXPECT_TRUE(node->ActiveSelf());
}

TEST_F(WindowTest, CloudsSwapTheScreensAtOneAndAHalfSecondsAndHideAtTheEnd) {
    bool interval = false;
    bool complete = false;
    UI().DisplayTransition([&complete] { complete = true; }, [&interval] { interval = true; });
    Node* clouds = UI().GetSceneObject("CloudTransition");
    ASSERT_NE(clouds, nullptr);
    Node* left = clouds->GetComponent<CloudTransition>()->_Left;
    // Measured before the run: when open, the left cloud rests one own width to the left, at
    // -width, and when closed it is at 0.
    const float width = left->RectSize().x;
    Step(1.0f);
    EXPECT_NEAR(left->LocalPosition().x, 0.0f, 1.0f);
    // 1.45 s in all, just short of the swap. The next step crosses 1.5 s, so the two checks pin
    // the moment to within a tenth of a second.
    Step(0.45f);
    EXPECT_FALSE(interval);
    Step(0.1f);
    EXPECT_TRUE(interval);
    EXPECT_FALSE(complete);
    // 2.45 s in all, just short of the end; the step after it reaches 2.55 s. Completion must
    // therefore fall at about 2.5 s, together with hiding the node.
    Step(0.9f);
    EXPECT_FALSE(complete);
    EXPECT_TRUE(clouds->ActiveSelf());
    Step(0.1f);
    EXPECT_TRUE(complete);
    EXPECT_FALSE(clouds->ActiveSelf());
    EXPECT_NEAR(left->LocalPosition().x, -width, 1.0f);

    // Without onComplete the curtain still hides itself.
    UI().DisplayTransition(nullptr, nullptr);
    EXPECT_TRUE(clouds->ActiveSelf());
    // One run takes about 2.5 s, so 2.6 s is enough for the curtain to finish and hide.
    Step(2.6f);
    EXPECT_FALSE(clouds->ActiveSelf());
}

TEST_F(WindowTest, ACurtainAskedForWhileOneRunsLosesNoCallback) {
    std::vector<std::string> log;
    UI().DisplayTransition([&log] { log.push_back("complete 1"); },
                           [&log] { log.push_back("interval 1"); });
    Step(0.5f);
    UI().DisplayTransition([&log] { log.push_back("complete 2"); },
                           [&log] { log.push_back("interval 2"); });
    // 3.6 s in all, less than two full runs of 2.5 s one after the other. The second request
    // therefore cannot simply wait for the first to end, yet both pairs of callbacks must have run
    // by now.
    Step(3.1f);
    // Both intervals come before either completion, and within each pair the earlier request is
    // served first.
    EXPECT_EQ(log,
              (std::vector<std::string>{"interval 1", "interval 2", "complete 1", "complete 2"}));
    EXPECT_FALSE(UI().GetSceneObject("CloudTransition")->ActiveSelf());
}

// --- list binder ---------------------------------------------------------------------------

TEST(ItemListBinderTest, RendersUpdatesAndRemovesViewsToMatchTheData) {
    std::vector<int> data{1, 2, 3, 4, 5};
    std::vector<std::string> log;
    // The callbacks create a view from an item, refresh an existing view and drop one. Each writes
    // to the log, so both the calls and their order can be compared.
    auto binder = ViewUtils::Bind<int, std::string>(
        data,
        [&log](const int& d) {
            log.push_back("render " + std::to_string(d));
            return "view" + std::to_string(d);
        },
        [&log](const int& d, std::string& v) {
            log.push_back("update " + v + "=" + std::to_string(d));
        },
        [&log](std::string& v) { log.push_back("remove " + v); });
    EXPECT_TRUE(binder.Views.empty());  // nothing until asked
    binder.Render();
    EXPECT_EQ(binder.Views.size(), 5u);

    log.clear();
    std::vector<int> shorter{7, 8, 9};
    binder.UpdateData(shorter);
    // Surplus views go first, from view4 on, and the remaining ones are then updated in place.
    // Each update gets the old view with the new item, as in "view1=7".
    EXPECT_EQ(log, (std::vector<std::string>{"remove view4", "remove view5", "update view1=7",
                                             "update view2=8", "update view3=9"}));
    // The views keep their old names because the update callback only logs and never changes the
    // string it is given.
    EXPECT_EQ(binder.Views, (std::vector<std::string>{"view1", "view2", "view3"}));

    log.clear();
    binder.UpdateData(data);
    EXPECT_EQ(binder.Views.size(), 5u);
    // Growing from three items to five reuses the three views and renders only the two that are
    // missing.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& s) { return s.starts_with("render"); }),
              2);

    // Without update or remove functions the views are kept or dropped quietly.
    auto bare = ViewUtils::Bind<int, int>(data, [](const int& d) { return d * 10; });
    bare.Render();
    bare.UpdateData(shorter);
    // The data is now 7, 8, 9, but without an update function the first three views stay as
    // rendered; rendering them again would have given 70, 80, 90.
    EXPECT_EQ(bare.Views, (std::vector<int>{10, 20, 30}));
}

}  // namespace
}  // namespace bz::test
