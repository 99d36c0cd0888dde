// balloonzoo-demo: the engine's showcase scene, in a window or headless, with no game in it.
#include <SDL.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/ProgramOptions.h"
#include "demo/EngineDemo.h"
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

namespace {

using Options = bz::ProgramOptions;

// Runs the demo on scripted commands. Returns 0 when all of them passed, 1 when some failed and 2
// when the scenario file cannot be opened.
int RunHeadless(bz::World& world, bz::EngineClock& clock, const Options& o) {
    bz::HeadlessBackend backend(world);
    bz::HeadlessRenderer renderer;
    bz::Loop loop(world, &clock);
    bz::Driver driver(world, backend, loop, &clock);
    bz::RegisterScreenshotCommand(driver, world, renderer);
    bz::BuildEngineDemo(world);
    // One frame is stepped before the first command, so a script starts from a scene that has
    // already been updated once.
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
        // Without a scenario file the commands come from standard input.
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
    // Comes before the scene is built, because BuildUi starts the music straight away. A headless
    // run does not open audio here.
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

}  // namespace

int main(int argc, char** argv) {
    Options o;
    CLI::App app{"Balloon Zoo engine demo"};
    bz::AddProgramOptions(app, o, "folder for logs", "speed multiplier");
    // Returns from main by itself on --help or a bad argument, so what follows sees parsed
    // options.
    CLI11_PARSE(app, argc, argv);

    const std::filesystem::path dataDir = bz::ProgramDataDir(o);
    bz::RegisterRenderComponents();
    bz::InitLog(dataDir);
    // A negative seed leaves the shared generator as it is; otherwise it is seeded before the
    // world exists.
    if (o.seed >= 0) {
        bz::SharedRandom().Seed(static_cast<uint32_t>(o.seed));
    }

    int rc = 0;
    {
        // The inner scope destroys the world, with its nodes and players, before audio and SDL are
        // shut down below.
        bz::World world;
        world.SetTimeScale(o.timeScale);
        // Headless runs use virtual time and window runs real time.
        bz::EngineClock clock(
            o.headless ? bz::EngineClock::Mode::Virtual : bz::EngineClock::Mode::Real, &world);
        bz::ScopedClock scoped(clock);
        rc = o.headless ? RunHeadless(world, clock, o) : RunWindow(world, clock, o);
    }
    bz::AudioSystem::Instance().Close();
    SDL_Quit();
    return rc;
}
