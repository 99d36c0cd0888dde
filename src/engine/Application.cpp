/*
 * Keeps the application's settings in one process-wide record that the static accessors read and
 * write. Setters only store a value; the code that acts on it has to read it back. The data folder
 * is worked out on first request unless one was set before.
 */
#include "engine/Application.h"

#include <cstdlib>
#include <utility>

#include "platform/DesktopFacts.h"

namespace bz {
namespace {

struct State {
    int targetFrameRate = 60;
    bool keepScreenOn = false;
    ScreenOrientation orientation = ScreenOrientation::Portrait;
    std::string identifier = kAppPackage;
    std::filesystem::path dataDir;
};

// Built on the first call, so it can be used during the start-up of other statics. Access to the
// fields is not locked.
State& Get() {
    static State state;
    return state;
}

std::filesystem::path DefaultDataDir() {
    // A variable that is set but empty counts as unset, which avoids a path relative to the
    // working folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::filesystem::path(xdg) / "balloonzoo";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "balloonzoo";
    }
    return std::filesystem::temp_directory_path() / "balloonzoo";
}

}  // namespace

int Application::TargetFrameRate() {
    return Get().targetFrameRate;
}
void Application::SetTargetFrameRate(int fps) {
    Get().targetFrameRate = fps;
}
bool Application::KeepScreenOn() {
    return Get().keepScreenOn;
}
void Application::SetKeepScreenOn(bool keep) {
    Get().keepScreenOn = keep;
}
ScreenOrientation Application::Orientation() {
    return Get().orientation;
}
void Application::SetOrientation(ScreenOrientation orientation) {
    Get().orientation = orientation;
}

std::string Application::Version() {
#ifdef BZ_VERSION
    return BZ_VERSION;
#else
    return "0.0.0";
#endif
}
std::string Application::Identifier() {
    return Get().identifier;
}
void Application::SetIdentifier(std::string id) {
    Get().identifier = std::move(id);
}
std::string Application::Platform() {
    return "Linux";
}

std::filesystem::path Application::DataDir() {
    State& s = Get();
    // An empty path means not chosen yet. The default is then stored, so later changes to the
    // environment have no effect.
    if (s.dataDir.empty()) {
        s.dataDir = DefaultDataDir();
    }
    return s.dataDir;
}
void Application::SetDataDir(std::filesystem::path dir) {
    Get().dataDir = std::move(dir);
}

}  // namespace bz
