// balloonzoo: the game's program, in a window or headless; --demo shows the engine demo instead.
#include <SDL.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "ads/AdsServices.h"
#include "ads/LocalAdsHost.h"
#include "app/EngineDemo.h"
#include "engine/EngineClock.h"
#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/headless/HeadlessRenderer.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/driver/Driver.h"
#include "engine/render/MediaComponents.h"
#include "numbers/RandomUtils.h"
#include "balloon/CraftingComponents.h"
#include "islands/IslandComponents.h"
#include "quiz/QuizView.h"
#include "screens/ScreenComponents.h"
#include "screens/SettingView.h"
#include "shell/GameApp.h"

namespace {

struct Options {
    bool demo = false;
    bool headless = false;
    std::string dataDir;
    long long seed = -1;
    float timeScale = 1.0f;
    std::string scenario;
    bool exitAfterFirstFrame = false;
    bz::LocalAdOverrides ads;
};

std::filesystem::path DataDir(const Options& o) {
    if (!o.dataDir.empty()) {
        return o.dataDir;
    }
    char* pref = SDL_GetPrefPath("BalloonZoo", "BalloonZoo");
    std::filesystem::path dir = pref ? pref : ".";
    SDL_free(pref);
    return dir;
}

int RunHeadless(bz::World& world, bz::EngineClock& clock, const Options& o) {
    bz::HeadlessBackend backend(world);
    bz::HeadlessRenderer renderer;
    bz::Loop loop(world, &clock);
    bz::Driver driver(world, backend, loop, &clock);
    bz::RegisterScreenshotCommand(driver, world, renderer);
    bz::BuildEngineDemo(world);
    loop.StepFrame(&backend, 1.0f / 60.0f);
    if (o.exitAfterFirstFrame) {
        // Start-up time to a drawn frame, for measuring.
        renderer.Draw(world);
        world.NotifyQuit();
        return 0;
    }
    int failures = 0;
    if (!o.scenario.empty()) {
        std::ifstream in(o.scenario);
        if (!in) {
            std::cerr << "error: cannot read scenario " << o.scenario << "\n";
            return 2;
        }
        failures = driver.Run(in, std::cout, std::cerr);
    } else {
        failures = driver.Run(std::cin, std::cout, std::cerr);
    }
    world.NotifyQuit();
    return failures == 0 ? 0 : 1;
}

int RunWindow(bz::World& world, bz::EngineClock& clock, const Options& o) {
    bz::SdlBackend backend;
    if (!backend.Open(world)) {
        std::cerr << "error: no window (try --headless)\n";
        return 1;
    }
    bz::AudioSystem::Instance().Open();
    bz::BuildEngineDemo(world);
    bz::Loop loop(world, &clock);
    bz::LoopOptions loopOptions;
    if (o.exitAfterFirstFrame) {
        loopOptions.maxFrames = 1;
    }
    loop.Run(backend, loopOptions);
    return 0;
}

int RunTheGame(const Options& o, const std::filesystem::path& dataDir) {
    bz::GameOptions game;
    game.dataDir = dataDir;
    if (o.seed >= 0) {
        game.seed = static_cast<uint32_t>(o.seed);
    }
    game.timeScale = o.timeScale;
    game.headless = o.headless;
    game.scenario = o.scenario;
    game.exitAfterFirstFrame = o.exitAfterFirstFrame;
    if (!o.headless) {
        bz::AudioSystem::Instance().Open();
        game.makeBackend = [](bz::World& world) -> std::unique_ptr<bz::IBackend> {
            auto backend = std::make_unique<bz::SdlBackend>();
            if (!backend->Open(world)) {
                return nullptr;
            }
            return backend;
        };
    }
    const int rc = bz::RunGame(game);
    bz::AudioSystem::Instance().Close();
    SDL_Quit();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    CLI::App app{"Balloon Zoo"};
    app.add_flag("--demo-engine,--demo", o.demo, "show the engine demo");
    app.add_flag("--headless", o.headless, "no window; commands from --scenario or stdin");
    app.add_option("--data-dir", o.dataDir, "folder for saves and logs");
    app.add_option("--seed", o.seed, "seed of the shared random generator");
    app.add_option("--time-scale", o.timeScale, "game speed multiplier")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--scenario", o.scenario, "driver commands to run (headless)");
    app.add_flag("--exit-after-first-frame", o.exitAfterFirstFrame,
                 "draw one frame and quit (start-up timing)");
    app.add_option("--ad-fill", o.ads.fillRate, "local ad network: share of loads filled (0..1)")
        ->check(CLI::Range(0.0, 1.0));
    app.add_option("--ad-delay", o.ads.loadDelaySeconds, "local ad network: load delay, seconds")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--ad-video-seconds", o.ads.rewardedSeconds,
                   "local ad network: length of a rewarded video")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--ad-seed", o.ads.seed, "local ad network: seed of its fill draws");
    CLI11_PARSE(app, argc, argv);
    bz::LocalAdsConfig::SetOverrides(o.ads);

    const std::filesystem::path dataDir = DataDir(o);
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    bz::RegisterRenderComponents();
    if (!o.demo) {
        bz::RegisterScreenComponents();
        bz::RegisterIslandComponents();
        bz::RegisterQuizComponents();
        bz::RegisterCraftingComponents();
        bz::InstallAdsServices();
        bz::InstallDesktopReview();
        return RunTheGame(o, dataDir);
    }
    bz::InitLog(dataDir);
    if (o.seed >= 0) {
        bz::SharedRandom().Seed(static_cast<uint32_t>(o.seed));
    }

    int rc = 0;
    {
        bz::World world;
        world.SetTimeScale(o.timeScale);
        bz::EngineClock clock(
            o.headless ? bz::EngineClock::Mode::Virtual : bz::EngineClock::Mode::Real, &world);
        bz::ScopedClock scoped(clock);
        rc = o.headless ? RunHeadless(world, clock, o) : RunWindow(world, clock, o);
    }
    bz::AudioSystem::Instance().Close();
    SDL_Quit();
    return rc;
}
