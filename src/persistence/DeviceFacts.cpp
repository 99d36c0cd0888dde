#include "persistence/DeviceFacts.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "numbers/Clock.h"
#include "numbers/LanguageUtils.h"
#include "platform/AndroidToolHelper.h"

namespace bz {
namespace {

IDeviceFacts* installed = nullptr;

std::string LocaleFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "";
}

std::string ReadFirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
        line.pop_back();
    }
    return line;
}

// Seconds from 1970 to 1 January of a year, UTC.
int64_t YearStartSeconds(int year) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mday = 1;
    return static_cast<int64_t>(timegm(&t));
}

}  // namespace

std::string CountryFromLocaleName(const std::string& locale) {
    return PlatformUtils::CountryOfLocale(locale);
}

DesktopDeviceFacts::DesktopDeviceFacts()
    : appPkg_("com.balloonzoo.game"), appVersion_(BZ_APP_VERSION) {
    std::string locale = LocaleFromEnvironment();
    // The phone utility class's answer: the locale's country, "CN" when none can be read.
    country_ = PlatformUtils::AndroidToolHelper::GetCountry();
    language_ =
        LanguageUtils::Get2LetterISOCodeFromSystemLanguage(LanguageUtils::FromLocaleName(locale));
    utsname uts{};
    if (uname(&uts) == 0) {
        osVersion_ = std::string(uts.sysname) + " " + uts.release;
        deviceName_ = uts.nodename;
    }
    deviceModel_ = ReadFirstLine("/sys/devices/virtual/dmi/id/product_name");
    if (deviceModel_.empty()) {
        deviceModel_ = "Desktop";
    }
}

int32_t DesktopDeviceFacts::TimeZone() const {
    // Daylight saving only ever adds to the offset, so the smaller of a January and a July
    // offset is the standard one, in either hemisphere.
    int64_t now = GetClock().UtcMilliseconds() / 1000;
    std::time_t nowT = static_cast<std::time_t>(now);
    std::tm utc{};
    gmtime_r(&nowT, &utc);
    int64_t january = YearStartSeconds(utc.tm_year + 1900) + 14 * 86400;
    int64_t july = january + 181 * 86400;
    int32_t standard =
        std::min(GetClock().LocalOffsetSeconds(january), GetClock().LocalOffsetSeconds(july));
    return standard / 3600;
}

DesktopDeviceFacts& GetDesktopDeviceFacts() {
    static DesktopDeviceFacts facts;
    return facts;
}

IDeviceFacts& GetDeviceFacts() {
    return installed ? *installed : GetDesktopDeviceFacts();
}

void SetDeviceFacts(IDeviceFacts* facts) {
    installed = facts;
}

}  // namespace bz
