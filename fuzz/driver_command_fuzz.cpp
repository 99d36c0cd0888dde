// Feeds arbitrary scripts to the headless driver over a small board of buttons and drop
// targets: every line ends in an answer or an error line, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/EngineClock.h"
#include "engine/Loop.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/driver/Driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bz::World world;
    bz::EngineClock clock(bz::EngineClock::Mode::Virtual, &world);
    bz::ScopedClock scoped(clock);
    bz::HeadlessBackend backend(world);
    bz::Loop loop(world, &clock);
    // Big frames keep a long wait quick; the commands are what is under test.
    bz::Driver driver(world, backend, loop, &clock, {.frameSeconds = 10.0f});
    bz::Node& canvas = bz::CreateCanvas(world, "Board", 3);
    for (const char* name : {"A", "B"}) {
        bz::Node& n = canvas.CreateChild(name);
        n.EnsureRect();
        n.SetSizeDelta({200, 200});
        n.AddComponent<bz::Image>();
        n.AddComponent<bz::Button>().AddListener([] {});
    }
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    std::ostringstream err;
    driver.Run(in, out, err);
    return 0;
}
