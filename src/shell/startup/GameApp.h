// The game's bootstrap: the world with its five layer canvases and cameras, the managers, the
// game manager, and the driver commands of headless runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace bz {

class Driver;
class EngineClock;
class IBackend;
class Node;
class World;

struct GameOptions final {
    std::filesystem::path dataDir = "data";  // prefs, events and logs
    std::optional<uint32_t> seed;            // the shared random generator's seed
    float timeScale = 1.0f;
    bool headless = false;
    std::string scenario;    // headless: command file; empty reads standard input
    bool realSpeed = false;  // headless: waits take their real time
    bool exitAfterFirstFrame = false;  // step and draw one frame, then quit (start-up timing)
    std::string logLevel = "info";
    // The windowed back end (main passes the SDL one); without it the game runs headless.
    std::function<std::unique_ptr<IBackend>(World&)> makeBackend;
};

// Runs the game until it quits; the process exit code (headless: 1 if a command failed).
int RunGame(const GameOptions& options);

class GameApp final {
public:
    GameApp();
    ~GameApp();
    GameApp(const GameOptions&) = delete;

    World& GetWorld() { return *world; }

    // Builds the scene: canvases for layers 1, 2, 3, 4, 10 with their cameras, the window
    // manager, the sound manager and, last, the game manager (whose creation starts the game).
    // Persistence, clock and log are the caller's.
    void Build();

    // windows, state and the PATH resolver of press / tap-node / drag-node.
    void RegisterDriverCommands(Driver& driver);
    // {"open":[{"id":"MergeView","layer":3},...],"scene":[...]}
    std::string WindowsJson() const;
    // One member per collection: "common" (the keys that are set), then the six collections.
    std::string StateJson() const;
    // Window or scene-object id / bound field / list index / child names.
    Node* ResolvePath(std::string_view path, std::string& error);

private:
    std::unique_ptr<World> world;
};

}  // namespace bz
