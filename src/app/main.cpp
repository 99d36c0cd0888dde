// balloonzoo: the game's program, in a window or headless. The engine demo is balloonzoo-demo.
#include <SDL.h>

#include <CLI/CLI.hpp>
#include <filesystem>

#include "ads/AdsServices.h"
#include "ads/LocalAdsHost.h"
#include "balloon/CraftingComponents.h"
#include "engine/Loop.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/render/MediaComponents.h"
#include "islands/IslandComponents.h"
#include "quiz/QuizView.h"
#include "screens/ScreenComponents.h"
#include "screens/SettingView.h"
#include "shell/startup/GameApp.h"

namespace {

struct Options {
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
    bz::RegisterScreenComponents();
    bz::RegisterIslandComponents();
    bz::RegisterQuizComponents();
    bz::RegisterCraftingComponents();
    bz::InstallAdsServices();
    bz::InstallDesktopReview();
    return RunTheGame(o, dataDir);
}
