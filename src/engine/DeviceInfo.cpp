#include "engine/DeviceInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "numbers/Clock.h"
#include "numbers/ProcessState.h"

namespace bz {
namespace {

// "de_DE.UTF-8" -> "de_DE"; the C and POSIX locales read as en_US.
std::string EnvLocale() {
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            std::string s(v);
            s = s.substr(0, s.find_first_of(".@"));
            if (s == "C" || s == "POSIX" || s.empty()) {
                return "en_US";
            }
            return s;
        }
    }
    return "en_US";
}

struct LanguageName {
    const char* code;
    const char* name;
};
constexpr std::array<LanguageName, 20> kLanguages{{
    {"en", "English"},    {"zh", "Chinese"},    {"ja", "Japanese"},  {"ko", "Korean"},
    {"de", "German"},     {"fr", "French"},     {"es", "Spanish"},   {"it", "Italian"},
    {"pt", "Portuguese"}, {"ru", "Russian"},    {"ar", "Arabic"},    {"nl", "Dutch"},
    {"pl", "Polish"},     {"tr", "Turkish"},    {"sv", "Swedish"},   {"id", "Indonesian"},
    {"th", "Thai"},       {"vi", "Vietnamese"}, {"uk", "Ukrainian"}, {"cs", "Czech"},
}};

// Locales that write a decimal comma (the common ones).
bool UsesDecimalComma(const std::string& code) {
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
    const int64_t now = GetClock().UtcMilliseconds() / 1000;
    return GetClock().LocalOffsetSeconds(now);
}

std::string DesktopDeviceInfo::TimeZoneId() const {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        return tz[0] == ':' ? std::string(tz + 1) : std::string(tz);
    }
    std::ifstream in("/etc/timezone");
    std::string id;
    if (in && std::getline(in, id)) {
        return id;
    }
    return "";
}

std::string DesktopDeviceInfo::OperatingSystem() const {
    utsname u{};
    if (uname(&u) != 0) {
        return "Linux";
    }
    return std::string(u.sysname) + " " + u.release;
}

std::string DesktopDeviceInfo::DeviceModel() const {
    std::ifstream in("/sys/devices/virtual/dmi/id/product_name");
    std::string model;
    if (in && std::getline(in, model) && !model.empty()) {
        return model;
    }
    utsname u{};
    return uname(&u) == 0 ? std::string("PC ") + u.machine : "PC";
}

std::string DesktopDeviceInfo::DeviceName() const {
    std::array<char, 256> host{};
    if (gethostname(host.data(), host.size() - 1) == 0 && host[0]) {
        return host.data();
    }
    return "desktop";
}

std::string DesktopDeviceInfo::DeviceUniqueId() const {
    std::ifstream in("/etc/machine-id");
    std::string id;
    if (in && std::getline(in, id) && !id.empty()) {
        return id;
    }
    return std::to_string(std::hash<std::string>{}(DeviceName()));
}

namespace {
DesktopDeviceInfo& DefaultDevice() {
    static DesktopDeviceInfo info;
    return info;
}
IDeviceInfo* gDevice = nullptr;
MemoryClipboard& DefaultClipboard() {
    static MemoryClipboard clipboard;
    return clipboard;
}
IClipboard* gClipboard = nullptr;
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
