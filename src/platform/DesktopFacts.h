// What the desktop says about itself and the app, read in one place for the engine's device
// info, the player state's device facts and the attribution ids.
#pragma once

#include <initializer_list>
#include <string>

namespace bz {

// The application's package id on every platform.
inline constexpr const char* kAppPackage = "com.balloonzoo.game";

// The first of these environment variables that is set and not empty; "" when none is.
std::string DesktopEnvironment(std::initializer_list<const char*> names);
// The first line of a file without trailing blanks; "" when it cannot be read.
std::string DesktopFirstLine(const char* path);

struct DesktopSystem {
    bool known = false;  // false when uname failed: every field is empty
    std::string sysname;
    std::string release;
    std::string nodename;
    std::string machine;
};
DesktopSystem ReadDesktopSystem();

// The host name; "" when unknown.
std::string DesktopHostName();
// The machine's model from the firmware; "" when unknown.
std::string DesktopProductName();
// The machine id of systemd or D-Bus; "" when there is none.
std::string DesktopMachineId();

}  // namespace bz
