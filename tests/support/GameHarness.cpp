/*
 * Runs the whole game headless for a test: Launch builds the app, then the back end, loop and
 * driver on its world; Step, Run, Press and Tap drive it, and the remaining methods read its state
 * back. SetUp only prepares the clock, so a test must call Launch or LaunchTo before anything that
 * uses the app, driver or loop. The renderer is made on the first Screenshot. TearDown and
 * Relaunch take the objects down in reverse order, ending with the app that supplies the world.
 */
#include "GameHarness.h"

#include <set>
#include <sstream>

#include "engine/Node.h"
#include "engine/World.h"
#include "engine/backend/headless/HeadlessRenderer.h"
#include "numbers/Clock.h"
#include "persistence/state/CollectionCatalog.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/CurrencyDataManager.h"
#include "rules/MessageBus.h"
#include "rules/PlayerDataManager.h"
#include "shell/sound/SoundManager.h"
#include "shell/widgets/Toast.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz::test {

GameHarness::GameHarness() = default;
GameHarness::~GameHarness() = default;

void GameHarness::SetUp() {
    ProcessTest::SetUp();
    clock.StartAt(kTestStartMs);
    clock.SetLocalOffset(0);
    SetClock(&clock);
}

void GameHarness::TearDown() {
    renderer.reset();
    driver.reset();
    loop.reset();
    backend.reset();
    app.reset();
    ProcessTest::TearDown();
}

void GameHarness::Launch() {
    app = std::make_unique<GameApp>();
    World& world = app->GetWorld();
    clock.SetWorld(&world);
    RegisterComponents();
    app->Build();
    OnBuilt();
    backend = std::make_unique<HeadlessBackend>(world);
    loop = std::make_unique<Loop>(world, &clock);
    driver = std::make_unique<Driver>(world, *backend, *loop, &clock);
    app->RegisterDriverCommands(*driver);
}

void GameHarness::Relaunch() {
    app->GetWorld().NotifyQuit();
    // Needs the driver and the live collections, so it runs before either is dropped.
    MustRun("state");  // writes every collection to the store
    renderer.reset();
    driver.reset();
    loop.reset();
    backend.reset();
    app.reset();
    // With the app gone, the in-memory singletons go too; otherwise the new game would carry on
    // with the old objects instead of reading back what was stored.
    ResetCollectionInstances();
    AnimalDataManager::DestroyInstance();
    PlayerDataManager::DestroyInstance();
    BuildingDataManager::DestroyInstance();
    CurrencyDataManager::DestroyInstance();
    MessageBus::DestroyInstance();
    Launch();
}

void GameHarness::LaunchTo(std::string_view windowId, float seconds) {
    Launch();
    Step(seconds);
    // ASSERT_TRUE returns from this function only; the calling test goes on unless it checks for a
    // fatal failure.
    ASSERT_TRUE(IsOpen(windowId)) << windowId << " is not open: " << Run("windows");
}

void GameHarness::Step(float seconds) {
    driver->StepSeconds(seconds);
}

std::string GameHarness::Run(const std::string& line) {
    std::ostringstream out;
    std::ostringstream err;
    driver->RunLine(line, out, err);
    // Any error text wins and hides the normal output, whatever RunLine returned.
    std::string text = err.str().empty() ? out.str() : err.str();
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

std::string GameHarness::MustRun(const std::string& line) {
    std::ostringstream out;
    std::ostringstream err;
    // EXPECT_TRUE records the failure without stopping, so the output is still returned, with its
    // trailing newlines kept.
    EXPECT_TRUE(driver->RunLine(line, out, err)) << line << ": " << err.str();
    return out.str();
}

void GameHarness::Tap(float x, float y) {
    backend->FingerDown(0, {x, y});
    // Down and up each get a frame of their own, so the game sees the finger held for one frame
    // before its release.
    loop->StepFrame(backend.get(), kFrame);
    backend->FingerUp(0, {x, y});
    loop->StepFrame(backend.get(), kFrame);
}

bool GameHarness::Press(const std::string& path) {
    std::ostringstream out;
    std::ostringstream err;
    const bool ok = driver->RunLine("press " + path, out, err);
    EXPECT_TRUE(ok) << "press " << path << ": " << err.str();
    return ok;
}

Node* GameHarness::Find(const std::string& path) {
    std::string error;
    Node* node = app->ResolvePath(path, error);
    EXPECT_NE(node, nullptr) << path << ": " << error;
    return node;
}

bool GameHarness::IsOpen(std::string_view windowId) const {
    return UIManager::Instance().IsWindowOpened(std::string(windowId));
}

std::string GameHarness::LastToast() const {
    for (Toast* toast : app->GetWorld().FindComponents<Toast>(true)) {
        // The first toast that has a _Content decides the answer, even if its text is empty.
        if (toast->_Content) {
            return toast->_Content->text;
        }
    }
    return {};
}

std::string GameHarness::ToastShowing() const {
    Node* node = UIManager::Instance().GetSceneObject(WindowID::Toast);
    Toast* toast = node ? node->GetComponent<Toast>() : nullptr;
    return toast ? toast->Showing() : std::string();
}

std::vector<std::string> GameHarness::EffectClips() const {
    std::vector<std::string> clips;
    SoundManager& sound = SoundManager::Instance();
    if (sound.mainEffectPlayer) {
        clips.push_back(sound.mainEffectPlayer->Clip());
    }
    for (IAudioPlayer* p : sound.auxEffectPlayers) {
        // Null entries are skipped, so an index in the result need not match one in
        // auxEffectPlayers.
        if (p) {
            clips.push_back(p->Clip());
        }
    }
    return clips;
}

bool GameHarness::Screenshot(const std::string& file) {
    if (!renderer) {
        renderer = std::make_unique<HeadlessRenderer>();
    }
    EXPECT_TRUE(renderer->Ok());
    if (!renderer->Ok()) {
        return false;
    }
    renderer->Draw(app->GetWorld());
    // A blank frame (one colour everywhere) means nothing was drawn.
    std::set<uint32_t> colours;
    const auto size = renderer->Size();
    // Samples every 16th pixel both ways and stops at the second colour; a drawing that touches no
    // sample point counts as blank.
    for (int y = 0; y < size.y && colours.size() < 2; y += 16) {
        for (int x = 0; x < size.x && colours.size() < 2; x += 16) {
            const Color c = renderer->Pixel(x, y);
            // Packs the channels into one integer the set can compare: opaque red (1, 0, 0, 1)
            // becomes 0xFF0000FF.
            colours.insert((uint32_t(c.r * 255) << 24) | (uint32_t(c.g * 255) << 16) |
                           (uint32_t(c.b * 255) << 8) | uint32_t(c.a * 255));
        }
    }
    EXPECT_GE(colours.size(), 2u) << "the frame is blank";
    if (colours.size() < 2) {
        return false;
    }
    if (!file.empty()) {
        const bool written = renderer->Screenshot(app->GetWorld(), file);
        EXPECT_TRUE(written) << file;
        return written;
    }
    return true;
}

}  // namespace bz::test
