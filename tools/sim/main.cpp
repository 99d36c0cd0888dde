// balloonzoo-sim: plays the economy headlessly with the real rules, tables and a fake clock,
// and prints when each animal level is reached.
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>

#include "Simulation.h"

// Parses straight into options, then builds, runs and prints one simulation. An option left out
// keeps the default that Options gives it. Returns 0 on success and 1 when an exception is caught
// or the plot cannot be written.
int main(int argc, char** argv) {
    bz::sim::Options options;
    CLI::App app{"balloonzoo-sim: plays the economy with the real rules and tables"};
    app.add_option("--hours", options.hours, "Hours of play to simulate")
        ->check(CLI::Range(0.0, 1000.0));
    app.add_option("--seed", options.seed, "Seed of the shared random generator");
    app.add_option("--taps", options.tapsPerSecond, "Taps per second on the island")
        ->check(CLI::Range(0.0, 50.0));
    // The range includes both ends, and its lower end is above zero, as for the session length, so
    // 0 is refused here although the tap and offline options accept it.
    app.add_option("--balloon-seconds", options.balloonSeconds,
                   "Seconds to solve each balloon level")
        ->check(CLI::Range(1.0, 86400.0));
    app.add_option("--session-minutes", options.sessionMinutes, "Length of a play session")
        ->check(CLI::Range(0.1, 100000.0));
    app.add_option("--offline-minutes", options.offlineMinutes, "Gap between two sessions")
        ->check(CLI::Range(0.0, 100000.0));
    app.add_option("--video-seconds", options.videoSeconds,
                   "Seconds one rewarded video takes (no taps meanwhile)")
        ->check(CLI::Range(0.0, 3600.0));
    app.add_option("--videos-per-hour", options.videosPerHour,
                   "Most rewarded videos the player watches per hour of play")
        ->check(CLI::Range(0.0, 3600.0));
    // The leading "!" makes this a negated flag: giving it stores false in options.videos. The
    // quiz flag below works the same way.
    app.add_flag("!--no-videos", options.videos,
                 "Never watch rewarded videos (no boosts, free gems or free animals)");
    app.add_flag("--gem-animals", options.gemAnimals, "Buy the newest animals with gems");
    app.add_flag("!--quiz-wrong", options.quizRight, "Answer every box quiz wrongly");
    app.add_flag("--logged-in", options.loggedIn,
                 "Play as a player the server knows (offline earnings are paid)");
    app.add_flag("--csv", options.csv, "Print the table as CSV");
    app.add_option("--assets", options.assets, "Assets folder (default: the built-in one)");
    app.add_option("--plot", options.plot,
                   "Also draw time to each animal level and income over play time, against the "
                   "target curve, into this SVG file");
    // Returns from main by itself on a bad option or on --help, so nothing below runs with
    // arguments that failed their checks.
    CLI11_PARSE(app, argc, argv);

    spdlog::set_level(spdlog::level::warn);
    // Construction is inside the try as well, so a failure while setting up is reported like one
    // during the run.
    try {
        bz::sim::Simulation simulation(options);
        simulation.Run();
        simulation.Print();
        // An empty path skips the plot. The table has been printed by this point, so a failed
        // write changes the exit code but does not hold back the results.
        if (!options.plot.empty() && !simulation.WritePlot(options.plot)) {
            std::fprintf(stderr, "balloonzoo-sim: cannot write %s\n", options.plot.c_str());
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "balloonzoo-sim: %s\n", error.what());
        return 1;
    }
    return 0;
}
