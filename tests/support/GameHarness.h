// The whole game built headless for one test: the app, the headless back end, the loop and
// the driver on one virtual clock that starts at kTestStartMs, on a fresh process.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TestSupport.h"
#include "engine/EngineClock.h"
#include "engine/Loop.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/driver/Driver.h"
#include "shell/startup/GameApp.h"

namespace bz {
class HeadlessRenderer;
class Node;
class World;
}  // namespace bz

namespace bz::test {

class GameHarness : public ProcessTest {
public:
    GameHarness();
    ~GameHarness() override;

protected:
    static constexpr float kFrame = kTestFrame;

    void SetUp() override;
    void TearDown() override;

    // Registers the components the test's windows need (screens, island, render); called
    // before the game is built.
    virtual void RegisterComponents() {}
    // Runs right after the game was built, before its first frame.
    virtual void OnBuilt() {}

    // Builds the game: its creation runs the launch sequence. Nothing is stepped yet.
    void Launch();
    // Ends the run as quitting does and builds the game again on the same store: every
    // collection, manager and the bus read it anew; services and the clock stay.
    void Relaunch();
    // Launch, then steps `seconds` and asserts that `windowId` is open.
    void LaunchTo(std::string_view windowId, float seconds);
    // Steps the loop frame by frame (1/60 s each); the clock moves with it.
    void Step(float seconds);
    // Driver command; the answer line, or the "error: ..." line on failure.
    std::string Run(const std::string& line);
    // Driver command that must succeed (the test fails otherwise); its output.
    std::string MustRun(const std::string& line);
    // A finger tap at a top-left screen point.
    void Tap(float x, float y);
    // Presses the button at a driver path; false (and a test failure) when it cannot.
    bool Press(const std::string& path);
    // The node at a driver path; a test failure when there is none.
    Node* Find(const std::string& path);
    bool IsOpen(std::string_view windowId) const;
    // The text on the toast strip now; empty without one.
    std::string LastToast() const;
    // The text on the toast strip now, then every text waiting behind it.
    std::string ToastShowing() const;
    // Clips the effect players were last given.
    std::vector<std::string> EffectClips() const;
    // Draws the current frame; writes it as PNG when `file` is not empty. False when the
    // frame is blank (one colour) or cannot be drawn or written.
    bool Screenshot(const std::string& file = {});

    World& GetWorld() { return app->GetWorld(); }

    EngineClock clock{EngineClock::Mode::Virtual};
    std::unique_ptr<GameApp> app;
    std::unique_ptr<HeadlessBackend> backend;
    std::unique_ptr<Loop> loop;
    std::unique_ptr<Driver> driver;

private:
    std::unique_ptr<HeadlessRenderer> renderer;
};

}  // namespace bz::test
