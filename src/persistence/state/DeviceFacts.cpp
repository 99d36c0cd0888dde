#include "persistence/state/DeviceFacts.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "numbers/Clock.h"
#include "numbers/LanguageUtils.h"
#include "numbers/ProcessState.h"
#include "platform/AndroidToolHelper.h"
#include "platform/DesktopFacts.h"

namespace bz {
namespace {

IDeviceFacts* installed = nullptr;
const bool kForgetsFacts = (AddProcessReset(&installed, [] { installed = nullptr; }), true);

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
    : appPkg_(kAppPackage), appVersion_(BZ_APP_VERSION) {
    std::string locale = DesktopEnvironment({"LC_ALL", "LC_MESSAGES", "LANG"});
    // The phone utility class's answer: the locale's country, "CN" when none can be read.
    country_ = PlatformUtils::AndroidToolHelper::GetCountry();
    language_ =
        LanguageUtils::Get2LetterISOCodeFromSystemLanguage(LanguageUtils::FromLocaleName(locale));
    if (const DesktopSystem system = ReadDesktopSystem(); system.known) {
        osVersion_ = system.sysname + " " + system.release;
        deviceName_ = system.nodename;
    }
    deviceModel_ = DesktopProductName();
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
