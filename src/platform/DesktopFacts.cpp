/*
 * Reads facts about the host from the environment, uname and small system files. A fact that
 * cannot be read comes back as an empty value, not an error, so callers test for that.
 */
#include "platform/DesktopFacts.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace bz {

std::string DesktopEnvironment(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        // The order of the names is their precedence, and a variable set to nothing does not stop
        // the search.
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "";
}

std::string DesktopFirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    // isspace needs a value in the unsigned char range; a plain negative char would be undefined.
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
        line.pop_back();
    }
    return line;
}

DesktopSystem ReadDesktopSystem() {
    utsname uts{};
    if (uname(&uts) != 0) {
        return {};
    }
    return DesktopSystem{true, uts.sysname, uts.release, uts.nodename, uts.machine};
}

std::string DesktopHostName() {
    // The last byte is never offered to gethostname, so a name cut to fit still ends in a zero.
    std::array<char, 256> host{};
    if (gethostname(host.data(), host.size() - 1) == 0) {
        return host.data();
    }
    return "";
}

std::string DesktopProductName() {
    return DesktopFirstLine("/sys/devices/virtual/dmi/id/product_name");
}

std::string DesktopMachineId() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        if (std::string id = DesktopFirstLine(path); !id.empty()) {
            return id;
        }
    }
    return "";
}

}  // namespace bz
