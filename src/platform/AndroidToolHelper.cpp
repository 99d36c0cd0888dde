/*
 * Answers questions about the phone (country, network, SIM, time zone, emulator) from an installed
 * facts object or, without one, from desktop facts based on environment variables, the locale and
 * the system clock. Facts return an optional, and the helper turns a missing answer into a fixed
 * default. Shake detection and sharing just write a log line.
 */
#include "platform/AndroidToolHelper.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>

#include "numbers/ProcessState.h"
#include "platform/DesktopFacts.h"

namespace bz::PlatformUtils {
namespace {

constexpr const char* kNoCountry = "CN";

// Not owned. Null means that the desktop facts answer.
const IPhoneFacts* installed = nullptr;
// Exists for its initialiser: the comma expression registers the reset during static
// initialisation and then yields true.
const bool kForgetsFacts = (AddProcessReset(&installed, [] { installed = nullptr; }), true);

const IPhoneFacts& Facts() {
    static const DesktopPhoneFacts desktop;
    return installed ? *installed : desktop;
}

// Treats an empty variable like an unset one.
const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::string Upper(std::string text) {
    for (char& c : text) {
        // The cast is needed because toupper is undefined for negative char values.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Two letters, or nothing: an environment value is outside input.
std::optional<std::string> CountryCode(const char* text) {
    if (!text) {
        return std::nullopt;
    }
    std::string code = Upper(text);
    // The size is tested first, so both characters exist when they are read.
    if (code.size() != 2 || !std::isalpha(static_cast<unsigned char>(code[0])) ||
        !std::isalpha(static_cast<unsigned char>(code[1]))) {
        return std::nullopt;
    }
    return code;
}

std::optional<int32_t> LocalOffsetSeconds(std::time_t at) {
    std::tm local{};
    if (!localtime_r(&at, &local)) {
        return std::nullopt;
    }
    // tm_gmtoff counts seconds east of UTC, including daylight saving at that moment.
    return static_cast<int32_t>(local.tm_gmtoff);
}

}  // namespace

// Takes the letters after the first separator: "en_us.UTF-8" gives "US", while "C" gives an empty
// string. For "zh-Hant-TW" the first part is "HANT", so the search goes on in "Hant-TW" and finds
// "TW".
std::string CountryOfLocale(const std::string& locale) {
    const size_t start = locale.find_first_of("_-");
    if (start == std::string::npos) {
        return "";
    }
    std::string country;
    for (size_t i = start + 1;
         i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])); ++i) {
        country.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(locale[i]))));
    }
    // A script subtag ("zh-Hant-TW") is four letters; the region follows it.
    if (country.size() == 4) {
        return CountryOfLocale(locale.substr(start + 1));
    }
    return country.size() == 2 ? country : "";
}

std::optional<std::string> DesktopPhoneFacts::LocaleCountry() const {
    const std::string country =
        CountryOfLocale(DesktopEnvironment({"LC_ALL", "LC_MESSAGES", "LANG"}));
    if (country.empty()) {
        return std::nullopt;
    }
    return country;
}

std::optional<std::string> DesktopPhoneFacts::NetworkCountry() const {
    return CountryCode(Env(ENV_NETWORK_COUNTRY));
}

std::optional<std::string> DesktopPhoneFacts::SimCountry() const {
    return CountryCode(Env(ENV_SIM_COUNTRY));
}

std::optional<int32_t> DesktopPhoneFacts::Timezone() const {
    // Daylight saving only ever adds to the offset, so the smaller of a January and a July
    // offset is the standard one, in either hemisphere.
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (!gmtime_r(&now, &utc)) {
        return std::nullopt;
    }
    std::tm january{};
    january.tm_year = utc.tm_year;
    january.tm_mday = 15;
    const std::time_t jan = timegm(&january);
    const auto a = LocalOffsetSeconds(jan);
    // 181 days after 15 January is 15 July, or 14 July in a leap year.
    const auto b = LocalOffsetSeconds(jan + 181 * 86400);
    if (!a || !b) {
        return std::nullopt;
    }
    // For New York the offsets are -18000 and -14400, so the result is -5. The division drops part
    // hours: 19800 gives 5.
    return std::min(*a, *b) / 3600;
}

std::optional<bool> DesktopPhoneFacts::IsEmulator() const {
    // An unrecognised value falls through to the default below.
    if (const char* value = Env(ENV_EMULATOR)) {
        const std::string v = Upper(value);
        if (v == "1" || v == "TRUE" || v == "YES") {
            return true;
        }
        if (v == "0" || v == "FALSE" || v == "NO") {
            return false;
        }
    }
    // A desktop runs the game natively: it is never a phone emulator.
    return false;
}

std::string AndroidToolHelper::GetCountry() {
    return Facts().LocaleCountry().value_or(kNoCountry);
}

std::string AndroidToolHelper::GetNetworkCountry() {
    return Facts().NetworkCountry().value_or(kNoCountry);
}

std::string AndroidToolHelper::GetSimCountry() {
    return Facts().SimCountry().value_or(kNoCountry);
}

// Whole hours east of UTC; 0 when the offset is unknown.
int32_t AndroidToolHelper::GetTimezone() {
    return Facts().Timezone().value_or(0);
}

bool AndroidToolHelper::IsEmulator() {
    return Facts().IsEmulator().value_or(false);
}

void AndroidToolHelper::OpenShake(int time) {
    spdlog::debug("phone: shake detection for {} is not available on this device", time);
}

void AndroidToolHelper::CloseShake() {
    spdlog::debug("phone: no shake detection to close");
}

// Logs the subject and the length of the text, not the text itself.
void AndroidToolHelper::Share(const std::string& shareText, const std::string& subject) {
    spdlog::info("phone: no share sheet on this device; \"{}\" ({} characters) not shared", subject,
                 shareText.size());
}

// The object must stay alive while installed; passing null brings back the desktop facts.
void AndroidToolHelper::SetFacts(const IPhoneFacts* facts) {
    installed = facts;
}

}  // namespace bz::PlatformUtils
