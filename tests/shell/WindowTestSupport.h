// A bare world with the five layer canvases, the window manager and a sound manager on fake
// players, reading window templates from a scratch assets folder.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "engine/Loop.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "shell/windows/GuiWindow.h"

namespace bz::test {

// Records its hooks, with the toggle state and whether the manager lists it as open.
class TestWindow final : public GuiWindow {
public:
    static inline std::vector<std::string> log;
    // Runs inside the open hook, after the log line (a hook that opens other windows).
    static inline std::function<void(TestWindow&)> onOpen;
    int opens = 0;

    void OnWindowOpen() override;
    void OnWindowClose() override;
};

class WindowTest : public ShellTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void Step(float seconds);
    // Writes a window template under the scratch Prefabs/Windows/.
    void WriteTemplate(const std::string& name, const std::string& json);
    int EffectCount(const std::string& clip) const;
    Node& Canvas(int layer);

    std::unique_ptr<World> world;
    std::unique_ptr<HeadlessBackend> backend;
    std::unique_ptr<Loop> loop;
    FakePlayer mainPlayer;
    FakePlayer auxPlayer;
    FakePlayer musicPlayer;
    std::filesystem::path assets;

private:
    std::filesystem::path previousRoot;
};

}  // namespace bz::test
