/*
 * Builds the game out of nodes and drives it from start to shutdown. Build creates the layers with
 * UIManager, then the sound node, and last the GameManager node, publishing the first two as
 * services. RunGame prepares log, store, random seed and clock, then runs either a real backend or
 * the headless driver, which takes commands from a scenario file or standard input. WindowsJson
 * and StateJson answer driver commands, and ResolvePath turns the driver's textual paths into
 * nodes. The world lives in an inner scope of RunGame, and the final save and flush run before
 * that scope ends.
 */
#include "shell/GameApp.h"

#include <spdlog/spdlog.h>

#include <charconv>
#include <fstream>
#include <iostream>
#include <optional>

#include "engine/Assets.h"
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
#include "persistence/AdjustDataCollection.h"
#include "persistence/AdsDataCollection.h"
#include "persistence/BaseJsonCollection.h"
#include "persistence/BuildingDataCollection.h"
#include "persistence/CollectionCatalog.h"
#include "persistence/CommonDataCollection.h"
#include "persistence/LevelUpDataCollection.h"
#include "persistence/MergeCountDataCollection.h"
#include "persistence/MergeDataCollection.h"
#include "persistence/PersistenceManager.h"
#include "persistence/SaveInspector.h"
#include "platform/PlatformServices.h"
#include "shell/AudioSourcePlayer.h"
#include "shell/GameManager.h"
#include "shell/ResourcePool.h"
#include "shell/ShellComponents.h"
#include "shell/SoundManager.h"
#include "shell/UIManager.h"
#include "shell/WindowID.h"

namespace bz {
namespace {

constexpr int kAuxEffectPlayers = 3;

struct LayerSetup {
    int layer;
    const char* canvas;
    const char* camera;
};
// The order matters: Build hands canvases and cameras to UIManager by index, so entry 0 must stay
// the root layer and entry 4 the top one. Another entry would also need larger arrays in Build,
// which hold five.
constexpr LayerSetup kLayers[] = {
    {UILayer::DEFAULT, "RootCanvas", "RootCamera"},
    {UILayer::CAMERA_MOTION, "CameraMotionCanvas", "CameraMotionCamera"},
    {UILayer::OVERLAY, "OverlayCanvas", "OverlayCamera"},
    {UILayer::OVERLAY_UPPER, "OverlayUpperCanvas", "OverlayUpperCamera"},
    {UILayer::UI_TOP, "UITopCanvas", "UITopCamera"},
};

// Empty parts are dropped: "/a//b/" gives a and b, and an empty path gives no parts.
std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // After a trailing slash start equals the size; that pass finds no slash, adds nothing and
    // moves start past the end, which stops the loop.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (end > start) {
            parts.emplace_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

// True only when the whole text is an unsigned number that fits: "12" passes, while "12a", "-1"
// and an empty text fail. After "12a" out already holds 12, so callers must not use it when the
// result is false.
bool ParseIndex(std::string_view text, size_t& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// A bound field's value in a template tree: the member `name` of a component, searched through
// the template's own nodes (not into nested templates, whose fields bind inside them).
const nlohmann::json* FindField(const nlohmann::json& node, std::string_view name) {
    if (!node.is_object() || node.contains("template")) {
        return nullptr;
    }
    if (auto comps = node.find("components"); comps != node.end() && comps->is_array()) {
        for (const auto& c : *comps) {
            if (auto it = c.find(name); c.is_object() && it != c.end()) {
                return &*it;
            }
        }
    }
    // A node's own components come before its children, and an earlier child's whole subtree
    // before the next child, so the first match in that order wins.
    if (auto children = node.find("children"); children != node.end() && children->is_array()) {
        for (const auto& child : *children) {
            if (const nlohmann::json* found = FindField(child, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

Camera& MakeCamera(World& world, const LayerSetup& setup) {
    Node& node = world.CreateNode(setup.camera);
    node.DontDestroyOnLoad();
    const glm::vec2 screen = world.ScreenSize();
    // On a 1080 by 1920 screen the camera stands at (540, 960, -1000) with size 960. The screen
    // size is read once, here.
    node.SetLocalPosition({screen.x * 0.5f, screen.y * 0.5f, -1000.0f});
    Camera& camera = node.AddComponent<Camera>();
    camera.layer = setup.layer;
    camera.orthographic = true;
    camera.orthographicSize = screen.y * 0.5f;
    return camera;
}

}  // namespace

GameApp::GameApp() : world(std::make_unique<World>()) {}

GameApp::~GameApp() {
    // The services point at components inside the world. This body runs before the world member is
    // destroyed, so the pointers are cleared while their targets still exist.
    SetWindowService(nullptr);
    SetToastService(nullptr);
    SetSoundService(nullptr);
}

void GameApp::Build() {
    RegisterShellComponents();
    World& w = *world;

    Node& uiNode = w.CreateNode("UIManager");
    // Kept inactive until the canvases and cameras are assigned, so that what UIManager does on
    // activation finds them set. The sound and game nodes are built in the same order.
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
    // Published before the GameManager node exists, so the launch sequence already finds the
    // window and toast services.
    SetWindowService(&ui);
    SetToastService(&ui);

    Node& soundNode = w.CreateNode("SoundManager");
    soundNode.SetActive(false);
    SoundManager& sound = soundNode.AddComponent<SoundManager>();
    AudioSource& music = soundNode.AddComponent<AudioSource>();
    music.loop = true;
    music.clip.music = true;
    sound.musicPlayer = sound.Own(std::make_unique<AudioSourcePlayer>(music));
    sound.mainEffectPlayer =
        sound.Own(std::make_unique<AudioSourcePlayer>(soundNode.AddComponent<AudioSource>()));
    for (int i = 0; i < kAuxEffectPlayers; ++i) {
        sound.auxEffectPlayers.push_back(
            sound.Own(std::make_unique<AudioSourcePlayer>(soundNode.AddComponent<AudioSource>())));
    }
    sound.musicClipList = {"Audio/Music/BGM_GAME"};
    sound.effectClipList = {
        "Audio/Effects/BTN_CLICK",
        "Audio/Effects/WINDOW_TOGGLE",
        "Audio/Effects/HOORAY",
        "Audio/Effects/BALLOON_SNAP",
        "Audio/Effects/RIGHT_ANSWER",
        "Audio/Effects/WRONG_ANSWER",
        "Audio/Effects/COIN_RAIN",
        "Audio/Effects/CLICKER",
        "Audio/Effects/NEW_LEVEL",
        "Audio/Effects/MERGE",
        "Audio/Effects/PROP_LEVEL_UP",
        "Audio/Effects/BALLOON_POP_UP",
        "Audio/Effects/BUILDING_COMPLETE",
        "Audio/Effects/RECYCLE_ANIMAL",
    };
    soundNode.DontDestroyOnLoad();
    soundNode.SetActive(true);
    SetSoundService(&sound);

    // Last: its creation runs the launch sequence, its first frame the start sequence.
    Node& gameNode = w.CreateNode("GameManager");
    gameNode.SetActive(false);
    TimerComponent& timer = gameNode.AddComponent<TimerComponent>();
    timer._Interval = 1.0f;
    timer._RepeatCount = 0;
    timer._AutoStart = false;
    timer._AutoDestory = false;
    GameManager& game = gameNode.AddComponent<GameManager>();
    // Has to be set before the node is activated below, since activation starts the launch
    // sequence.
    game._Timer = &timer;
    gameNode.SetActive(true);
}

// Reads a window's template once and caches the result. A missing or malformed file is cached as a
// null value, so later calls return a null pointer without reading it again.
const nlohmann::json* GameApp::TemplateOf(const std::string& windowId) {
    if (auto it = templates.find(windowId); it != templates.end()) {
        return it->second.is_object() ? &it->second : nullptr;
    }
    nlohmann::json tree;
    if (auto text = Assets::ReadText(std::string(ResourcePool::WindowsDir) + windowId, ".json")) {
        // With exceptions off, malformed text gives a discarded value, which the is_object test
        // below turns into null.
        tree = nlohmann::json::parse(*text, nullptr, false);
    }
    auto& stored = templates[windowId] = tree.is_object() ? std::move(tree) : nlohmann::json();
    return stored.is_object() ? &stored : nullptr;
}

// The first part names an open window or, failing that, a scene object; if neither exists, the
// whole path is tried from the scene roots. Below a window or scene object each part is tried as a
// bound field of its template, then as a child's name, then as a child index. So
// "SettingView/_BtnClose" follows the string stored in that field to its node. On failure the
// result is null and error says which part did not resolve.
Node* GameApp::ResolvePath(std::string_view path, std::string& error) {
    const std::vector<std::string> parts = SplitPath(path);
    if (parts.empty()) {
        error = "empty path";
        return nullptr;
    }
    UIManager& ui = UIManager::Instance();
    Node* node = ui.GetOpenedWindow(parts[0]);
    if (!node) {
        node = ui.GetSceneObject(parts[0]);
    }
    if (!node) {
        // Not a window: a node path from the scene roots, as the engine reads it.
        node = world->Find(path);
        // A lone name is also searched for at any depth; a path of several parts is not.
        if (!node && parts.size() == 1) {
            node = world->FindDeep(parts[0]);
        }
        if (!node) {
            error = "no open window, scene object or node at " + std::string(path);
        }
        return node;
    }
    Node* root = node;
    const nlohmann::json* tree = TemplateOf(parts[0]);
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (const nlohmann::json* field = tree ? FindField(*tree, part) : nullptr) {
            const nlohmann::json* target = field;
            if (field->is_array()) {
                size_t index = 0;
                // A list field takes the following part as its index: "_Items/2" picks the third
                // entry. The extra step of i below keeps the "2" from being looked up again as a
                // node.
                if (i + 1 >= parts.size() || !ParseIndex(parts[i + 1], index)) {
                    error = part + " is a list: give an index after it";
                    return nullptr;
                }
                if (index >= field->size()) {
                    error = part + " has no item " + parts[i + 1];
                    return nullptr;
                }
                target = &(*field)[index];
                ++i;
            }
            if (!target->is_string()) {
                error = part + " is not a node field";
                return nullptr;
            }
            // Looked up from the window's root and not from the node reached so far, because the
            // field's string is a path from there. A field part therefore leads to the same node
            // wherever it stands in the path.
            Node* bound = root->Find(target->get<std::string>());
            if (!bound) {
                error = part + " points at nothing";
                return nullptr;
            }
            node = bound;
            continue;
        }
        Node* child = node->Find(part);
        size_t index = 0;
        // A number counts as an index only when no child has that name, so a child called "0" wins
        // over the first child.
        if (!child && ParseIndex(part, index)) {
            child = node->Child(index);
        }
        if (!child) {
            error = "no " + part + " under " + node->Path();
            return nullptr;
        }
        node = child;
    }
    return node;
}

std::string GameApp::WindowsJson() const {
    nlohmann::ordered_json out;
    // Both lists are created up front, so the answer has them, empty, even when nothing is shown.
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
    // Errors go to the log only; the answer is still built from the collections that could be
    // read.
    for (const std::string& e : dump.errors) {
        spdlog::error("state: {}", e);
    }
    nlohmann::ordered_json out;
    for (const CollectionEntry& entry : AllCollections()) {
        const std::string name(entry.name);
        // The first collection of the catalogue is written under the key "common" instead of its
        // own name.
        const bool common = entry.name == AllCollections().front().name;
        auto it = dump.collections.find(name);
        // A collection absent from the dump is written as null, so its key is still there for
        // whoever reads the answer.
        out[common ? "common" : name] =
            it != dump.collections.end() ? *it : nlohmann::ordered_json(nullptr);
    }
    return out.dump();
}

// The handlers capture this, so the app must outlive the driver; RunGame creates the driver inside
// the app's scope.
void GameApp::RegisterDriverCommands(Driver& driver) {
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
}

int RunGame(const GameOptions& options) {
    InitLog(options.dataDir, options.logLevel);
    PersistenceManager::Instance().ConfigureDefault(options.dataDir);
    // Seeded before the app is built, so random draws made during the launch follow the seed too.
    if (options.seed) {
        SharedRandom().Seed(*options.seed);
    }
    // Without a backend factory the run is headless even when that was not asked for, and headless
    // runs use the virtual clock.
    const bool headless = options.headless || !options.makeBackend;
    EngineClock clock(headless ? EngineClock::Mode::Virtual : EngineClock::Mode::Real);
    SetClock(&clock);
    int exitCode = 0;
    {
        GameApp app;
        World& world = app.GetWorld();
        clock.SetWorld(&world);
        world.SetTimeScale(options.timeScale);
        app.Build();
        // The real server session; tests that build the app alone keep the stand-ins.
        std::optional<NetworkSession> network;
        // Declared after app, the session is destroyed before it, while the node it was given
        // still exists.
        if (Node* gameNode = world.Find("GameManager")) {
            network.emplace(*gameNode);
        }
        Loop loop(world, &clock);
        if (!headless) {
            std::unique_ptr<IBackend> backend = options.makeBackend(world);
            if (backend) {
                LoopOptions loopOptions;
                loopOptions.targetFps = Display().TargetFrameRate();
                if (options.exitAfterFirstFrame) {
                    loopOptions.maxFrames = 1;
                }
                loop.Run(*backend, loopOptions);
            } else {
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
                // One frame of a sixtieth of a second, followed by an explicit draw, because the
                // renderer is not part of the loop here.
                loop.StepFrame(&backend, 1.0f / 60.0f);
                renderer.Draw(world);
            } else if (options.scenario.empty()) {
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
            // Comes before the save below, so that what quit handlers change in the common data is
            // still stored.
            world.NotifyQuit();
            // Positive results all become 1: on POSIX only the low eight bits of an exit status
            // survive, so 256 would read as success.
            exitCode = failed > 0 ? 1 : 0;
        }
        // Save comes first so that the flush includes what it put into the store. A failed run
        // gets here too.
        CommonDataCollection::Collection().Save();
        PersistenceManager::Instance().FlushStorage();
    }
    // The clock is a local of this function, so the global pointer to it must be cleared before
    // returning.
    SetClock(nullptr);
    return exitCode;
}

}  // namespace bz
