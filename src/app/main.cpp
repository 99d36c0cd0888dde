// balloonzoo: the game's program, in a window or headless. The engine demo is balloonzoo-demo.
#include <SDL.h>

#include <CLI/CLI.hpp>
#include <filesystem>

#include "app/ProgramOptions.h"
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

// Joins the shared options and the ad overrides, so the parser fills one object.
struct Options : bz::ProgramOptions {
    bz::LocalAdOverrides ads;
};

// Opens audio and supplies a window only when not headless, then returns the exit code of RunGame
// once audio and SDL are shut down.
int RunTheGame(const Options& o, const std::filesystem::path& dataDir) {
    bz::GameOptions game;
    game.dataDir = dataDir;
    // The default of -1 leaves the seed of GameOptions as it is, while 0 is a real seed. Only the
    // low 32 bits are kept: 4294967297 acts as 1.
    if (o.seed >= 0) {
        game.seed = static_cast<uint32_t>(o.seed);
    }
    game.timeScale = o.timeScale;
    game.headless = o.headless;
    game.scenario = o.scenario;
    game.exitAfterFirstFrame = o.exitAfterFirstFrame;
    if (!o.headless) {
        bz::AudioSystem::Instance().Open();
        // Called with the world the window has to be opened for; null tells the caller that
        // opening failed.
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
    bz::AddProgramOptions(app, o, "folder for saves and logs", "game speed multiplier");
    app.add_option("--ad-fill", o.ads.fillRate, "local ad network: share of loads filled (0..1)")
        ->check(CLI::Range(0.0, 1.0));
    app.add_option("--ad-delay", o.ads.loadDelaySeconds, "local ad network: load delay, seconds")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--ad-video-seconds", o.ads.rewardedSeconds,
                   "local ad network: length of a rewarded video")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--ad-seed", o.ads.seed, "local ad network: seed of its fill draws");
    // Returns from main on a bad argument or on --help, so nothing below has run by then. Options
    // have to be added above this line to be recognised.
    CLI11_PARSE(app, argc, argv);
    // The overrides hold their values only after parsing, and they are handed over before the ads
    // services are installed.
    bz::LocalAdsConfig::SetOverrides(o.ads);

    const std::filesystem::path dataDir = bz::ProgramDataDir(o);
    // Component types and services are registered before RunTheGame, which does not return until
    // the game ends.
    bz::RegisterRenderComponents();
    bz::RegisterScreenComponents();
    bz::RegisterIslandComponents();
    bz::RegisterQuizComponents();
    bz::RegisterCraftingComponents();
    bz::InstallAdsServices();
    bz::InstallDesktopReview();
    return RunTheGame(o, dataDir);
}
