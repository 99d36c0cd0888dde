/*
 * Builds a small UI world for each test. SetUp registers the components, fills a scratch assets
 * folder and points Assets at it, then creates the world with its UIManager and SoundManager, the
 * back end and the loop that Step drives. TestWindow instances write to a static log from their
 * open and close hooks; the log and onOpen are shared by all tests in the process, so SetUp resets
 * both. TearDown drops the loop and back end before the world they refer to, then puts the old
 * assets root back.
 */
#include "WindowTestSupport.h"

#include <algorithm>
#include <fstream>

#include "engine/Assets.h"
#include "engine/Template.h"
#include "engine/Ui.h"
#include "engine/UiAnimation.h"
#include "shell/startup/ShellComponents.h"
#include "shell/sound/SoundManager.h"
#include "shell/windows/UIManager.h"

namespace bz::test {

void TestWindow::OnWindowOpen() {
    ++opens;
    auto* toggle = GetToggle();
    // A line reads like "open TestView on listed". A missing toggle counts as off, and "listed"
    // appears only if the manager already has the window as open when the hook runs.
    log.push_back(std::string("open ") + GetNode().Name() +
                  (toggle && toggle->IsOn() ? " on" : " off") +
                  (UIManager::Instance().IsWindowOpened(GetNode().Name()) ? " listed" : ""));
    if (onOpen) {
        onOpen(*this);
    }
}

void TestWindow::OnWindowClose() {
    auto* toggle = GetToggle();
    log.push_back(std::string("close ") + GetNode().Name() +
                  (toggle && toggle->IsOn() ? " on" : " off") +
                  (UIManager::Instance().IsWindowOpened(GetNode().Name()) ? " listed" : ""));
}

void WindowTest::SetUp() {
    ShellTest::SetUp();
    RegisterShellComponents();
    RegisterComponent<TestWindow>();
    TestWindow::log.clear();
    TestWindow::onOpen = nullptr;

    // Kept before SetRoot replaces it: the copies below read from it and TearDown restores it.
    previousRoot = Assets::Root();
    assets = dir / "assets";
    std::filesystem::create_directories(assets / "Prefabs/Windows");
    for (const char* name : {"Toast", "CloudTransition"}) {
        std::filesystem::copy_file(previousRoot / "Prefabs/Windows" / (std::string(name) + ".json"),
                                   assets / "Prefabs/Windows" / (std::string(name) + ".json"));
    }
    for (const char* name : {"TestView", "OtherView"}) {
        WriteTemplate(name, std::string(R"({"name": ")") + name + R"(",
          "rect": {"size": [600, 400]},
          "components": [
            {"type": "CanvasGroup"},
            {"type": "WindowToggle", "on": [{"kind": "Fade", "duration": 0.2}],
             "off": [{"kind": "Fade", "duration": 0.2}], "deactivateOnOff": true},
            {"type": "TestWindow"}],
          "children": [{"name": "Ok", "rect": {"size": [200, 100]},
                        "components": [{"type": "Image"}, {"type": "Button"}]}]})");
    }
    Assets::SetRoot(assets);

    world = std::make_unique<World>();
    clock.SetWorld(world.get());
    Node& uiNode = world->CreateNode("UIManager");
    UIManager& ui = uiNode.AddComponent<UIManager>();
    ui._RootCanvas = CreateCanvas(*world, "L1", 1).GetComponent<bz::Canvas>();
    ui._CameraMotionCanvas = CreateCanvas(*world, "L2", 2).GetComponent<bz::Canvas>();
    ui._OverlayCanvas = CreateCanvas(*world, "L3", 3).GetComponent<bz::Canvas>();
    ui._OverlayUpperCanvas = CreateCanvas(*world, "L4", 4).GetComponent<bz::Canvas>();
    ui._UITopCanvas = CreateCanvas(*world, "L10", 10).GetComponent<bz::Canvas>();

    SoundManager& sound = world->CreateNode("SoundManager").AddComponent<SoundManager>();
    // The players are fixture members handed over by raw pointer; TearDown destroys the world
    // while they still exist.
    sound.musicPlayer = &musicPlayer;
    sound.mainEffectPlayer = &mainPlayer;
    sound.auxEffectPlayers = {&auxPlayer};
    // Bare clip names, as the tests count them.
    sound.musicFolder.clear();
    sound.effectFolder.clear();
    sound.Init();

    backend = std::make_unique<HeadlessBackend>(*world);
    loop = std::make_unique<Loop>(*world, &clock);
}

void WindowTest::TearDown() {
    // A hook may capture locals of the finished test, so it goes before anything is torn down.
    TestWindow::onOpen = nullptr;
    loop.reset();
    backend.reset();
    world.reset();
    Assets::SetRoot(previousRoot);
    ShellTest::TearDown();
}

void WindowTest::Step(float seconds) {
    // Rounds to the nearest whole frame: with 1/60 s frames, 0.2 s gives 12 and 0.005 s gives 0,
    // so nothing is stepped.
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) {
        loop->StepFrame(backend.get(), kFrame);
    }
}

void WindowTest::WriteTemplate(const std::string& name, const std::string& json) {
    std::ofstream(assets / "Prefabs/Windows" / (name + ".json")) << json;
}

int WindowTest::EffectCount(const std::string& clip) const {
    int n = 0;
    // Sums exact matches over both effect players; clips played on musicPlayer are left out.
    for (const FakePlayer* p : {&mainPlayer, &auxPlayer}) {
        n += static_cast<int>(std::count(p->played.begin(), p->played.end(), clip));
    }
    return n;
}

Node& WindowTest::Canvas(int layer) {
    return UIManager::Instance().GetCanvas(layer)->GetNode();
}

}  // namespace bz::test
