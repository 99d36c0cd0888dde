// balloon-editor: the balloon level editor. A window with the editing panel, or --headless to
// save one level or re-render every snapshot from a script.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "EditorCommands.h"
#include "EditorPanel.h"

// Fills one job from the options and picks one of four actions, whose result becomes the exit
// status. The tests run from the most specific mode to the window, so --render-snapshots wins over
// the others and works without --headless.
int main(int argc, char** argv) {
    CLI::App app{"balloon-editor: author the balloon levels (assets/Json, assets/Snapshot)"};
    bool headless = false;
    bool renderSnapshots = false;
    bz::HeadlessSave job;
    // Set before parsing, so it holds unless --assets replaces it.
    job.assetsDir = BZ_ASSETS_DIR;
    std::string screenshot;
    app.add_flag("--headless", headless, "no window: save the level given by the options below");
    app.add_option("--level", job.level, "level number N (Json/level_N, Snapshot/level_N)");
    app.add_option("--points", job.points, "points \"x,y;x,y;...\" from the board centre, y up");
    app.add_option("--path", job.path, "the solution path \"0,1,2,1,3\"");
    app.add_option("--radius", job.radius, "balloon thickness factor (default 1.0)");
    app.add_option("--assets", job.assetsDir, "assets folder to write into (default: the project's)");
    app.add_flag("--render-snapshots", renderSnapshots,
                 "re-render every Snapshot/level_N.png from the level files");
    app.add_option("--screenshot", screenshot,
                   "with --headless: draw the editor with its panel (level --level loaded) to "
                   "this PNG");
    // The macro returns from main itself on a bad option or on --help, so the code below sees only
    // parsed options.
    CLI11_PARSE(app, argc, argv);

    if (renderSnapshots) {
        return bz::RenderAllSnapshots(job.assetsDir, std::cout, std::cerr);
    }
    // Tested before the plain headless save, which would insist on --points and --path.
    if (headless && !screenshot.empty()) {
        return bz::PanelScreenshot(job.assetsDir, job.level, screenshot, std::cerr);
    }
    if (headless) {
        // Stops with status 2 before the save starts.
        if (job.points.empty() || job.path.empty()) {
            std::cerr << "error: --headless needs --points and --path\n";
            return 2;
        }
        return bz::RunHeadlessSave(job, std::cout, std::cerr);
    }
    // Only the folder and the level reach the window; points, path and radius serve the headless
    // save.
    return bz::RunEditorWindow(job.assetsDir, job.level);
}
