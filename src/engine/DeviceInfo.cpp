/*
 * Answers questions about the desktop machine from its environment, system facts and the process
 * clock, and holds the process-wide device and clipboard pointers. Language code, language name
 * and decimal separator all derive from one locale string, so they agree with each other. The
 * getters return the installed object or, when there is none, a default built on first use. A
 * process reset drops both installed objects.
 */
#include "engine/DeviceInfo.h"

#include <array>
#include <clocale>
#include <cstdlib>
#include <functional>

#include "numbers/Clock.h"
#include "numbers/ProcessState.h"
#include "platform/DesktopFacts.h"

namespace bz {
namespace {

// "de_DE.UTF-8" -> "de_DE"; the C and POSIX locales read as en_US.
std::string EnvLocale() {
    std::string s = DesktopEnvironment({"LC_ALL", "LC_NUMERIC", "LANG"});
    // Cuts the encoding or modifier, so "de_DE@euro" also gives "de_DE". With neither present the
    // whole string stays.
    s = s.substr(0, s.find_first_of(".@"));
    // Tested after the cut, so "C.UTF-8" has become "C" and reads as en_US as well.
    if (s == "C" || s == "POSIX" || s.empty()) {
        return "en_US";
    }
    return s;
}

struct LanguageName {
    const char* code;
    const char* name;
};
// The size is written out, so a new language needs a higher count too. A count above the number of
// entries would leave null codes, which SystemLanguage cannot compare.
constexpr std::array<LanguageName, 20> kLanguages{{
    {"en", "English"},    {"zh", "Chinese"},    {"ja", "Japanese"},  {"ko", "Korean"},
    {"de", "German"},     {"fr", "French"},     {"es", "Spanish"},   {"it", "Italian"},
    {"pt", "Portuguese"}, {"ru", "Russian"},    {"ar", "Arabic"},    {"nl", "Dutch"},
    {"pl", "Polish"},     {"tr", "Turkish"},    {"sv", "Swedish"},   {"id", "Indonesian"},
    {"th", "Thai"},       {"vi", "Vietnamese"}, {"uk", "Ukrainian"}, {"cs", "Czech"},
}};

// Locales that write a decimal comma (the common ones).
bool UsesDecimalComma(const std::string& code) {
    // Only the language decides, not the region; a code that is not listed gets the point.
    for (const char* c :
         {"de", "fr", "es", "it", "pt", "ru", "nl", "pl", "tr", "sv", "id", "vi", "uk", "cs"}) {
        if (code == c) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string DesktopDeviceInfo::Locale() const {
    return EnvLocale();
}

std::string DesktopDeviceInfo::LanguageCode() const {
    // "de_DE" gives "de", the two-letter form that kLanguages and UsesDecimalComma are keyed by.
    return EnvLocale().substr(0, 2);
}

std::string DesktopDeviceInfo::DecimalSeparator() const {
    return UsesDecimalComma(LanguageCode()) ? "," : ".";
}

std::string DesktopDeviceInfo::SystemLanguage() const {
    const std::string code = LanguageCode();
    for (const auto& l : kLanguages) {
        if (code == l.code) {
            return l.name;
        }
    }
    return "Unknown";
}

int32_t DesktopDeviceInfo::TimeZoneOffsetSeconds() const {
    // The offset is asked for the current instant, so it is the one in force now, daylight saving
    // included.
    const int64_t now = GetClock().UtcMilliseconds() / 1000;
    return GetClock().LocalOffsetSeconds(now);
}

std::string DesktopDeviceInfo::TimeZoneId() const {
    if (const std::string tz = DesktopEnvironment({"TZ"}); !tz.empty()) {
        // POSIX allows a leading colon in TZ; ":Europe/Berlin" becomes "Europe/Berlin".
        return tz[0] == ':' ? tz.substr(1) : tz;
    }
    return DesktopFirstLine("/etc/timezone");
}

std::string DesktopDeviceInfo::OperatingSystem() const {
    const DesktopSystem system = ReadDesktopSystem();
    return system.known ? system.sysname + " " + system.release : "Linux";
}

std::string DesktopDeviceInfo::DeviceModel() const {
    if (std::string model = DesktopProductName(); !model.empty()) {
        return model;
    }
    const DesktopSystem system = ReadDesktopSystem();
    return system.known ? "PC " + system.machine : "PC";
}

std::string DesktopDeviceInfo::DeviceName() const {
    const std::string host = DesktopHostName();
    return host.empty() ? "desktop" : host;
}

std::string DesktopDeviceInfo::DeviceUniqueId() const {
    if (std::string id = DesktopMachineId(); !id.empty()) {
        return id;
    }
    // Without a machine id, the id is a hash of the device name. It changes when the host is
    // renamed, and machines with the same name share it.
    return std::to_string(std::hash<std::string>{}(DeviceName()));
}

namespace {
// A function-local static is built on first use, so it is ready even if another file's static
// initialiser asks for it.
DesktopDeviceInfo& DefaultDevice() {
    static DesktopDeviceInfo info;
    return info;
}
// Null stands for the default, so SetDeviceInfo(nullptr) goes back to it. Whoever installs an
// object must keep it alive while it is installed.
IDeviceInfo* gDevice = nullptr;
MemoryClipboard& DefaultClipboard() {
    static MemoryClipboard clipboard;
    return clipboard;
}
IClipboard* gClipboard = nullptr;
// The comma expression makes the registration part of a constant's initialiser, so it runs during
// static initialisation. The one callback clears both pointers.
const bool kForgetsDevice = (AddProcessReset(&gDevice,
                                              [] {
                                                  gDevice = nullptr;
                                                  gClipboard = nullptr;
                                              }),
                              true);
}  // namespace

IDeviceInfo& GetDeviceInfo() {
    return gDevice ? *gDevice : DefaultDevice();
}
void SetDeviceInfo(IDeviceInfo* info) {
    gDevice = info;
}
IClipboard& GetClipboard() {
    return gClipboard ? *gClipboard : DefaultClipboard();
}
void SetClipboard(IClipboard* clipboard) {
    gClipboard = clipboard;
}

}  // namespace bz
