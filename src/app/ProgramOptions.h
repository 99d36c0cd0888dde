// The options the game and the engine demo both take: window or headless, data folder, seed,
// speed, scenario and start-up timing.
#pragma once

#include <SDL.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <string>

namespace bz {

struct ProgramOptions {
    bool headless = false;
    std::string dataDir;
    long long seed = -1;
    float timeScale = 1.0f;
    std::string scenario;
    bool exitAfterFirstFrame = false;
};

inline void AddProgramOptions(CLI::App& app, ProgramOptions& o, const char* dataDirHelp,
                              const char* timeScaleHelp) {
    app.add_flag("--headless", o.headless, "no window; commands from --scenario or stdin");
    app.add_option("--data-dir", o.dataDir, dataDirHelp);
    app.add_option("--seed", o.seed, "seed of the shared random generator");
    app.add_option("--time-scale", o.timeScale, timeScaleHelp)->check(CLI::NonNegativeNumber);
    app.add_option("--scenario", o.scenario, "driver commands to run (headless)");
    app.add_flag("--exit-after-first-frame", o.exitAfterFirstFrame,
                 "draw one frame and quit (start-up timing)");
}

// The folder asked for, else the platform's folder for the app's data; made when missing.
inline std::filesystem::path ProgramDataDir(const ProgramOptions& o) {
    std::filesystem::path dir;
    if (!o.dataDir.empty()) {
        dir = o.dataDir;
    } else {
        char* pref = SDL_GetPrefPath("BalloonZoo", "BalloonZoo");
        dir = pref ? pref : ".";
        SDL_free(pref);
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

}  // namespace bz
