/*
 * Assembles the game in code and runs it from start to exit. Build creates the window manager with
 * its layers, the sound manager and last the game manager, and publishes the first two as
 * services. RunGame prepares log, storage, random numbers and clock, builds the app, runs it in a
 * window or headless under the command driver, then saves. The remaining GameApp methods answer
 * the driver's questions about windows, saved state and node positions.
 */
#include "shell/startup/GameApp.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>

#include "engine/EngineClock.h"
#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/Node.h"
#include "engine/TimerComponent.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/headless/HeadlessRenderer.h"
#include "engine/driver/Driver.h"
#include "engine/render/Camera.h"
#include "network/NetworkSession.h"
#include "numbers/RandomUtils.h"
#include "persistence/state/AdjustDataCollection.h"
#include "persistence/state/AdsDataCollection.h"
#include "persistence/collections/BaseJsonCollection.h"
#include "persistence/state/BuildingDataCollection.h"
#include "persistence/state/CollectionCatalog.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/state/LevelUpDataCollection.h"
#include "persistence/state/MergeCountDataCollection.h"
#include "persistence/state/MergeDataCollection.h"
#include "persistence/store/PersistenceManager.h"
#include "persistence/savetool/SaveInspector.h"
#include "platform/PlatformServices.h"
#include "shell/sound/AudioSourcePlayer.h"
#include "shell/startup/GameManager.h"
#include "shell/windows/NodePath.h"
#include "shell/startup/ShellComponents.h"
#include "shell/sound/SoundManager.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz {
namespace {

// With the main effect player this lets four effects sound at once.
constexpr int kAuxEffectPlayers = 3;

struct LayerSetup {
    int layer;
    const char* canvas;
    const char* camera;
};
// The order of the rows matters: Build hands canvases and cameras to the UIManager by index, so
// swapping two rows would swap their layers. Its arrays hold five entries, so a new row needs more
// room there too.
constexpr LayerSetup kLayers[] = {
    {UILayer::DEFAULT, "RootCanvas", "RootCamera"},
    {UILayer::CAMERA_MOTION, "CameraMotionCanvas", "CameraMotionCamera"},
    {UILayer::OVERLAY, "OverlayCanvas", "OverlayCamera"},
    {UILayer::OVERLAY_UPPER, "OverlayUpperCanvas", "OverlayUpperCamera"},
    {UILayer::UI_TOP, "UITopCanvas", "UITopCamera"},
};

Camera& MakeCamera(World& world, const LayerSetup& setup) {
    Node& node = world.CreateNode(setup.camera);
    node.DontDestroyOnLoad();
    const glm::vec2 screen = world.ScreenSize();
    // Centre and size both come from half the screen height: 1920 gives y 960 and size 960. The
    // screen size is read once, when the camera is made.
    node.SetLocalPosition({screen.x * 0.5f, screen.y * 0.5f, -1000.0f});
    Camera& camera = node.AddComponent<Camera>();
    camera.layer = setup.layer;
    camera.orthographic = true;
    camera.orthographicSize = screen.y * 0.5f;
    return camera;
}

}  // namespace

GameApp::GameApp() : world(std::make_unique<World>()) {}

// The services point to components inside the world. This body runs before the world member is
// destroyed, so no service is left pointing to a dead component.
GameApp::~GameApp() {
    SetWindowService(nullptr);
    SetToastService(nullptr);
    SetSoundService(nullptr);
}

void GameApp::Build() {
    RegisterShellComponents();
    World& w = *world;

    Node& uiNode = w.CreateNode("UIManager");
    // Inactive while it is being filled, so that the component finds its canvases and cameras in
    // place when the node is switched on. The other two manager nodes are built the same way.
    uiNode.SetActive(false);
    UIManager& ui = uiNode.AddComponent<UIManager>();
    Canvas* canvases[5] = {};
    Camera* cameras[5] = {};
    for (size_t i = 0; i < std::size(kLayers); ++i) {
        Node& canvasNode = CreateCanvas(w, kLayers[i].canvas, kLayers[i].layer);
        canvasNode.DontDestroyOnLoad();
        canvases[i] = canvasNode.GetComponent<Canvas>();
        cameras[i] = &MakeCamera(w, kLayers[i]);
    }
    ui._RootCanvas = canvases[0];
    ui._CameraMotionCanvas = canvases[1];
    ui._OverlayCanvas = canvases[2];
    ui._OverlayUpperCanvas = canvases[3];
    ui._UITopCanvas = canvases[4];
    ui._RootCamera = cameras[0];
    ui._CameraMotionCamera = cameras[1];
    ui._OverlayCamera = cameras[2];
    ui._OverlayUpperCamera = cameras[3];
    ui._UITopCamera = cameras[4];
    // The island camera is off until the island switches to it.
    ui._CameraMotionCamera->SetEnabled(false);
    uiNode.DontDestroyOnLoad();
    uiNode.SetActive(true);
    SetWindowService(&ui);
    SetToastService(&ui);

    Node& soundNode = w.CreateNode("SoundManager");
    soundNode.SetActive(false);
    SoundManager& sound = soundNode.AddComponent<SoundManager>();
    AudioSource& music = soundNode.AddComponent<AudioSource>();
    // PlayMusic starts a clip just once, so the repeating has to come from the source.
    music.loop = true;
    music.clip.music = true;
    // Own keeps the adapter and returns a plain pointer. That pointer stays good as more players
    // are added, since the growing list moves the owning pointers and not the adapters.
    sound.musicPlayer = sound.Own(std::make_unique<AudioSourcePlayer>(music));
    sound.mainEffectPlayer =
        sound.Own(std::make_unique<AudioSourcePlayer>(soundNode.AddComponent<AudioSource>()));
    for (int i = 0; i < kAuxEffectPlayers; ++i) {
        sound.auxEffectPlayers.push_back(
            sound.Own(std::make_unique<AudioSourcePlayer>(soundNode.AddComponent<AudioSource>())));
    }
    soundNode.DontDestroyOnLoad();
    soundNode.SetActive(true);
    SetSoundService(&sound);

    // Last: its creation runs the launch sequence, its first frame the start sequence.
    Node& gameNode = w.CreateNode("GameManager");
    gameNode.SetActive(false);
    TimerComponent& timer = gameNode.AddComponent<TimerComponent>();
    // One tick a second without end, and not begun by the timer itself.
    timer._Interval = 1.0f;
    timer._RepeatCount = 0;
    timer._AutoStart = false;
    timer._AutoDestory = false;
    GameManager& game = gameNode.AddComponent<GameManager>();
    game._Timer = &timer;
    gameNode.SetActive(true);
}

Node* GameApp::ResolvePath(std::string_view path, std::string& error) {
    const std::vector<std::string> parts = SplitNodePath(path);
    if (parts.empty()) {
        error = "empty path";
        return nullptr;
    }
    UIManager& ui = UIManager::Instance();
    // The first part alone decides how the path is read: "MergeView/_BuildingBtn" is a window path
    // while MergeView is open, and otherwise a node path.
    if (ui.GetOpenedWindow(parts[0]) || ui.GetSceneObject(parts[0])) {
        return ResolveWindowPath(path, error);
    }
    // Not a window: a node path from the scene roots, as the engine reads it.
    Node* node = world->Find(path);
    // Only a single name is searched for at any depth; a path with several parts must match from a
    // scene root.
    if (!node && parts.size() == 1) {
        node = world->FindDeep(parts[0]);
    }
    if (!node) {
        error = "no open window, scene object or node at " + std::string(path);
    }
    return node;
}

std::string GameApp::WindowsJson() const {
    // The ordered type keeps keys as inserted, so "open" comes before "scene" in the answer.
    nlohmann::ordered_json out;
    out["open"] = nlohmann::ordered_json::array();
    out["scene"] = nlohmann::ordered_json::array();
    UIManager& ui = UIManager::Instance();
    for (const auto& entry : ui.OpenedWindows()) {
        out["open"].push_back({{"id", entry.id}, {"layer", entry.layer}});
    }
    for (const auto& entry : ui.ShownSceneObjects()) {
        out["scene"].push_back({{"id", entry.id}, {"layer", entry.layer}});
    }
    return out.dump();
}

// Although const, this writes the collections to the store, so asking for the state has a side
// effect on the save.
std::string GameApp::StateJson() const {
    // What is in memory goes to the store first, so the dump shows the live state.
    CommonDataCollection::Collection().Save();
    MergeDataCollection::Instance().Save();
    MergeCountDataCollection::Instance().Save();
    LevelUpDataCollection::Instance().Save();
    BuildingDataCollection::Instance().Save();
    AdsDataCollection::Instance().Save();
    AdjustDataCollection::Instance().Save();
    SaveDump dump = DumpSave();
    // Errors are logged and the answer is still built from what could be read.
    for (const std::string& e : dump.errors) {
        spdlog::error("state: {}", e);
    }
    nlohmann::ordered_json out;
    for (const CollectionEntry& entry : AllCollections()) {
        const std::string name(entry.name);
        // The first catalogue entry is shown as "common" whatever its own name is; the others keep
        // theirs.
        const bool common = entry.name == AllCollections().front().name;
        auto it = dump.collections.find(name);
        // A collection the dump does not have appears as null, so its key is present either way.
        out[common ? "common" : name] =
            it != dump.collections.end() ? *it : nlohmann::ordered_json(nullptr);
    }
    return out.dump();
}

void GameApp::RegisterDriverCommands(Driver& driver) {
    // These callbacks hold this object, so the driver must not be used after the app is gone.
    // RunGame declares its driver after the app, which destroys it first.
    driver.Register("windows", "windows", [this](const auto&, std::string& answer) {
        answer = WindowsJson();
        return true;
    });
    driver.Register("state", "state", [this](const auto&, std::string& answer) {
        answer = StateJson();
        return true;
    });
    driver.SetPathResolver(
        [this](std::string_view path, std::string& error) { return ResolvePath(path, error); });
    // Scene objects (no rect) show where their layer's camera puts them.
    driver.SetScreenPointResolver([](const Node& node, glm::vec2& topLeft) {
        if (node.HasRect()) {
            topLeft = Driver::ScreenCenterTopLeft(node);
            return true;
        }
        const Canvas* canvas = node.GetComponentInParent<Canvas>();
        // A canvas takes precedence, its sorting order serving as the layer number; the
        // RenderLayer is looked up only without one.
        const RenderLayer* layer = canvas ? nullptr : node.GetComponentInParent<RenderLayer>();
        const Camera* camera = nullptr;
        if (canvas || layer) {
            camera = Camera::ForLayer(node.GetWorld(), canvas ? canvas->sortingOrder : layer->layer);
        }
        const glm::vec2 screen = WorldToScreen(camera, node.Position());
        topLeft = TopLeftFromScreen(screen, node.GetWorld().ScreenSize());
        return true;
    });
}

namespace {

// The wall clock once the first frame is drawn, for start-up timing from outside (the caller
// notes the clock when it starts the process).
void PrintFirstFrameTime() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The endl flushes, so a process reading through a pipe gets the line at once.
    std::cout << "first frame drawn at unix ns "
              << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() << std::endl;
}

}  // namespace

int RunGame(const GameOptions& options) {
    InitLog(options.dataDir, options.logLevel);
    PersistenceManager::Instance().ConfigureDefault(options.dataDir);
    // Seeded before Build, so that numbers drawn from the shared generator during set-up repeat as
    // well.
    if (options.seed) {
        SharedRandom().Seed(*options.seed);
    }
    // Without a way to make a backend the run is headless even if that was not asked for, and it
    // then uses the virtual clock.
    const bool headless = options.headless || !options.makeBackend;
    EngineClock clock(headless ? EngineClock::Mode::Virtual : EngineClock::Mode::Real);
    SetClock(&clock);
    int exitCode = 0;
    {
        // The inner scope destroys the app and its world while the clock is still set; the clock
        // is withdrawn only afterwards.
        GameApp app;
        World& world = app.GetWorld();
        clock.SetWorld(&world);
        world.SetTimeScale(options.timeScale);
        app.Build();
        // The real server session; tests that build the app alone keep the stand-ins.
        std::optional<NetworkSession> network;
        if (Node* gameNode = world.Find("GameManager")) {
            // Constructed only once the node is known, and declared after the app, so it is
            // destroyed before the world that holds the node.
            network.emplace(*gameNode);
        }
        Loop loop(world, &clock);
        if (!headless) {
            std::unique_ptr<IBackend> backend = options.makeBackend(world);
            if (backend) {
                LoopOptions loopOptions;
                loopOptions.targetFps = Display().TargetFrameRate();
                if (options.exitAfterFirstFrame) {
                    // Run then returns after a single frame, and the time is printed after it.
                    loopOptions.maxFrames = 1;
                }
                loop.Run(*backend, loopOptions);
                if (options.exitAfterFirstFrame) {
                    PrintFirstFrameTime();
                }
            } else {
                // A failed window is reported through the exit code, but the save below still
                // runs.
                std::cerr << "error: no window could be opened (try --headless)\n";
                exitCode = 1;
            }
        } else {
            HeadlessBackend backend(world);
            DriverOptions driverOptions;
            driverOptions.realSpeed = options.realSpeed;
            Driver driver(world, backend, loop, &clock, driverOptions);
            HeadlessRenderer renderer;
            RegisterScreenshotCommand(driver, world, renderer);
            app.RegisterDriverCommands(driver);
            int failed = 0;
            if (options.exitAfterFirstFrame) {
                // One step of 1/60 s, about 16.7 ms, drawn explicitly so that the printed time
                // includes the drawing.
                loop.StepFrame(&backend, 1.0f / 60.0f);
                renderer.Draw(world);
                PrintFirstFrameTime();
            } else if (options.scenario.empty()) {
                // Without a scenario file the commands come from standard input.
                failed = driver.Run(std::cin, std::cout, std::cerr);
            } else {
                std::ifstream in(options.scenario);
                if (!in) {
                    std::cerr << "error: cannot read scenario " << options.scenario << "\n";
                    failed = 1;
                } else {
                    failed = driver.Run(in, std::cout, std::cerr);
                }
            }
            // Comes before the save below, so whatever quit handlers change in the common data is
            // stored too.
            world.NotifyQuit();
            // Reduced to 0 or 1 because POSIX keeps only the low eight bits of an exit status: 256
            // passed on as it is would read as success.
            exitCode = failed > 0 ? 1 : 0;
        }
        // Both kinds of run end here with the app still alive. Save has to come first, so that the
        // flush includes the latest common data.
        CommonDataCollection::Collection().Save();
        PersistenceManager::Instance().FlushStorage();
    }
    SetClock(nullptr);
    return exitCode;
}

}  // namespace bz
