// Application-wide settings and facts the game sets or reads (frame rate, screen sleep,
// orientation, version, data folder).
#pragma once

#include <filesystem>
#include <string>

namespace bz {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

class Application final {
public:
    Application() = delete;

    // Frames per second the loop aims for at real speed (<= 0: as fast as possible).
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);
    // True: the screen never dims while the game runs (the SDL back end applies it).
    static bool KeepScreenOn();
    static void SetKeepScreenOn(bool keep);
    static ScreenOrientation Orientation();
    static void SetOrientation(ScreenOrientation orientation);

    static std::string Version();     // "0.1.0" from the build
    static std::string Identifier();  // "com.balloonzoo.game" unless set
    static void SetIdentifier(std::string id);
    static std::string Platform();  // "Linux" on the desktop build

    // Where the app keeps its own files (prefs store, logs, events). Defaults to
    // $XDG_DATA_HOME/balloonzoo (or ~/.local/share/balloonzoo); --data-dir sets it.
    static std::filesystem::path DataDir();
    static void SetDataDir(std::filesystem::path dir);
};

}  // namespace bz
