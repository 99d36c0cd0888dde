// The game's own screens, built through the real templates on a returning player's save and
// drawn with the software renderer at 1080 x 1920: the main screen (menu, eight animals on the
// board, the island with eight residents), the island's building screen, the board while an
// animal is dragged, and a pop-up with its particles. Draw and update are timed apart; the
// world steps between timed draws so that walking residents and tweens move as in play.
//
// BZ_BENCH_SHOTS=DIR writes one PNG per screen there, to compare the pictures between builds.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ads/VideoLoadingManager.h"
#include "engine/EngineClock.h"
#include "engine/Loop.h"
#include "engine/Node.h"
#include "engine/ScreenSize.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/headless/HeadlessRenderer.h"
#include "engine/driver/Driver.h"
#include "engine/render/MediaComponents.h"
#include "islands/IslandComponents.h"
#include "numbers/RandomUtils.h"
#include "numbers/TimeUtils.h"
#include "persistence/state/CollectionCatalog.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/store/PersistenceManager.h"
#include "persistence/store/PrefsStore.h"
#include "quiz/QuizView.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/CurrencyDataManager.h"
#include "rules/MessageBus.h"
#include "rules/PlayerDataManager.h"
#include "screens/ScreenComponents.h"
#include "shell/startup/GameApp.h"
#include "shell/windows/UIManager.h"

namespace bz {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

void ResetRules() {
    ResetCollectionInstances();
    AnimalDataManager::DestroyInstance();
    PlayerDataManager::DestroyInstance();
    BuildingDataManager::DestroyInstance();
    CurrencyDataManager::DestroyInstance();
    MessageBus::DestroyInstance();
    VideoLoadingManager::Reset();
}

// Starts a new peak of resident memory (Linux: writing 5 to clear_refs resets VmHWM), so that
// each benchmark reports its own screen's peak rather than the run's.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Peak resident memory of the process since ResetPeak, in MiB.
double PeakMiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0.0;
}

// One running game on a returning player's save, as the look tests build it, a little further
// on: eight animals fill the board and eight residents live on the island.
class Game {
public:
    Game() {
        static bool registered = false;
        if (!registered) {
            spdlog::set_level(spdlog::level::err);  // the ads stand-in logs every frame
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
            RegisterRenderComponents();
            RegisterScreenComponents();
            RegisterIslandComponents();
            RegisterQuizComponents();
            registered = true;
        }
        PersistenceManager::Instance().Configure(std::make_unique<MemoryPrefsStore>(),
                                                 std::filesystem::temp_directory_path() / "bz_bench",
                                                 "0123456789abcdef0123456789abcdef");
        ResetRules();
        SharedRandom().Seed(11);
        SetClock(&clock);
        CommonDataCollection::SetIsNewUser(false);
        CommonDataCollection::SetGuideStep(16);
        CommonDataCollection::SetGameLv(8);
        CommonDataCollection::SetGameUnlockLv(8);
        CommonDataCollection::SetGridsCount(8);
        CommonDataCollection::SetPlayerLv(5);
        CommonDataCollection::SetPlayerExp(40);
        CommonDataCollection::SetCoins(BigNumber("12345678"));
        CommonDataCollection::SetGems(250);
        CommonDataCollection::SetOfflineTimestamp(TimeUtils::GetCurrentUTCSeconds());
        for (int animal = 1; animal <= 8; ++animal) {
            BuildingDataManager::Instance().AddResident(CommonDataCollection::BuildingId(), animal);
        }
        auto& board = AnimalDataManager::Instance();
        for (int level : {1, 2, 3, 5, 6, 4, 2, 7}) {
            board.DropPetData(level);
        }
        app = std::make_unique<GameApp>();
        clock.SetWorld(&app->GetWorld());
        app->Build();
        backend = std::make_unique<HeadlessBackend>(app->GetWorld());
        loop = std::make_unique<Loop>(app->GetWorld(), &clock);
        driver = std::make_unique<Driver>(app->GetWorld(), *backend, *loop, &clock);
        app->RegisterDriverCommands(*driver);
        renderer = std::make_unique<HeadlessRenderer>();
        Run("wait 2.5");
    }
    ~Game() {
        driver.reset();
        loop.reset();
        backend.reset();
        renderer.reset();
        app.reset();
        SetClock(nullptr);
        ResetRules();
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    bool Run(const std::string& line) {
        std::ostringstream out;
        std::ostringstream err;
        return driver->RunLine(line, out, err);
    }
    bool Opened(const char* id) { return UIManager::Instance().IsWindowOpened(id); }
    World& GetWorld() { return app->GetWorld(); }
    void Step() { loop->StepFrame(backend.get(), kFrame); }

    // Writes the frame when pictures are asked for.
    void Shot(const std::string& name) {
        const char* dir = std::getenv("BZ_BENCH_SHOTS");
        if (dir == nullptr || *dir == '\0') {
            return;
        }
        std::filesystem::create_directories(dir);
        renderer->Screenshot(GetWorld(), (std::filesystem::path(dir) / (name + ".png")).string());
    }

    EngineClock clock{EngineClock::Mode::Virtual};
    std::unique_ptr<GameApp> app;
    std::unique_ptr<HeadlessBackend> backend;
    std::unique_ptr<Loop> loop;
    std::unique_ptr<Driver> driver;
    std::unique_ptr<HeadlessRenderer> renderer;
};

using Seconds = std::chrono::duration<double>;

// Times the draw of each frame; the world steps one frame between draws, untimed.
void TimeDraws(benchmark::State& state, Game& game) {
    game.renderer->Draw(game.GetWorld());  // atlases and texts load once
    double redrawn = 0.0;
    double frames = 0.0;
    for (auto _ : state) {
        game.Step();
        const auto t0 = std::chrono::steady_clock::now();
        game.renderer->Draw(game.GetWorld());
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(Seconds(t1 - t0).count());
        redrawn += static_cast<double>(game.renderer->GetRenderer().Stats().redrawnPixels);
        frames += 1.0;
    }
    // Share of the screen's pixels drawn again per frame (only what changed is drawn).
    state.counters["redrawn%"] = frames > 0.0 ? 100.0 * redrawn / frames / (kLogicalScreenSizeF.x * kLogicalScreenSizeF.y) : 0.0;
    state.counters["drawCalls"] = game.renderer->GetRenderer().Stats().drawCalls;
    state.counters["items"] = game.renderer->GetRenderer().Stats().items;
    state.counters["peakMiB"] = PeakMiB();
}

// Times the world's step of each frame (input, scripts, tweens, particles); no drawing.
void TimeUpdates(benchmark::State& state, Game& game) {
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        game.Step();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(Seconds(t1 - t0).count());
    }
    state.counters["peakMiB"] = PeakMiB();
}

// The screen a returning player lands on.
void MainScreen(Game& game, benchmark::State& state) {
    if (!game.Opened("MergeView") || !game.Opened("MenuView") || !game.Opened("PlanetUIView")) {
        state.SkipWithError("the main screen did not open");
    }
}

// The building screen: the island without the board.
void IslandScreen(Game& game, benchmark::State& state) {
    game.Run("press MergeView/_BuildingBtn");
    game.Run("wait 1.0");
    if (!game.Opened("BuildingView")) {
        state.SkipWithError("the building screen did not open");
    }
}

// An animal lifted from its pit and held half-way to another one.
void BoardMidDrag(Game& game, benchmark::State& state) {
    glm::vec2 from;
    glm::vec2 to;
    std::string error;
    Node* a = game.driver->ResolvePath("MergeView/_PitsTranform/0", error);
    Node* b = game.driver->ResolvePath("MergeView/_PitsTranform/5", error);
    if (!a || !b || !game.driver->ScreenPoint(*a, from) || !game.driver->ScreenPoint(*b, to)) {
        state.SkipWithError("no pits on the board");
        return;
    }
    game.backend->FingerDown(0, from);
    game.Step();
    for (int i = 1; i <= 10; ++i) {
        game.backend->FingerMove(0, from + (to - from) * (0.05f * static_cast<float>(i)));
        game.Step();
    }
}

// The new-animal pop-up over the main screen, its confetti flying.
void PopUpWithParticles(Game& game, benchmark::State& state) {
    UIManager::Instance().OpenWindow("NewAnimalView", 4);
    game.Run("wait 0.6");
    if (!game.Opened("NewAnimalView")) {
        state.SkipWithError("the pop-up did not open");
    }
}

template <void (*Setup)(Game&, benchmark::State&)>
void Draw(benchmark::State& state, const char* shot) {
    ResetPeak();
    Game game;
    Setup(game, state);
    game.Shot(shot);
    TimeDraws(state, game);
}

template <void (*Setup)(Game&, benchmark::State&)>
void Update(benchmark::State& state) {
    ResetPeak();
    Game game;
    Setup(game, state);
    TimeUpdates(state, game);
}

void BM_MainScreenDraw(benchmark::State& s) { Draw<MainScreen>(s, "Main"); }
// Every frame drawn whole, as when all of the screen changes.
void BM_MainScreenWholeDraw(benchmark::State& s) {
    ResetPeak();
    Game game;
    MainScreen(game, s);
    game.renderer->GetRenderer().incremental = false;
    TimeDraws(s, game);
}
void BM_MainScreenUpdate(benchmark::State& s) { Update<MainScreen>(s); }
void BM_IslandScreenDraw(benchmark::State& s) { Draw<IslandScreen>(s, "Island"); }
void BM_IslandScreenUpdate(benchmark::State& s) { Update<IslandScreen>(s); }
void BM_BoardMidDragDraw(benchmark::State& s) { Draw<BoardMidDrag>(s, "BoardDrag"); }
void BM_BoardMidDragUpdate(benchmark::State& s) { Update<BoardMidDrag>(s); }
void BM_PopUpParticlesDraw(benchmark::State& s) { Draw<PopUpWithParticles>(s, "PopUp"); }
void BM_PopUpParticlesUpdate(benchmark::State& s) { Update<PopUpWithParticles>(s); }

#define BZ_SCREEN_BENCH(fn)                                                               \
    BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(120)->Repetitions( \
        5)->ReportAggregatesOnly(true)

BZ_SCREEN_BENCH(BM_MainScreenDraw);
BZ_SCREEN_BENCH(BM_MainScreenWholeDraw);
BZ_SCREEN_BENCH(BM_MainScreenUpdate);
BZ_SCREEN_BENCH(BM_IslandScreenDraw);
BZ_SCREEN_BENCH(BM_IslandScreenUpdate);
BZ_SCREEN_BENCH(BM_BoardMidDragDraw);
BZ_SCREEN_BENCH(BM_BoardMidDragUpdate);
BZ_SCREEN_BENCH(BM_PopUpParticlesDraw);
BZ_SCREEN_BENCH(BM_PopUpParticlesUpdate);

}  // namespace
}  // namespace bz
