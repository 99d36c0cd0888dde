// The phone utility class as the game calls it: locale, network and SIM country, time zone,
// emulator test, shake detection and sharing. On the desktop the facts come from the
// environment and the system; a fact that cannot be read gives the phone build's off-device
// answer ("CN", 0, false).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bz::PlatformUtils {

// What the device can tell; nullopt for a fact it cannot read.
class IPhoneFacts {
public:
    virtual ~IPhoneFacts() = default;
    virtual std::optional<std::string> LocaleCountry() const = 0;
    virtual std::optional<std::string> NetworkCountry() const = 0;
    virtual std::optional<std::string> SimCountry() const = 0;
    // Standard offset from UTC in whole hours.
    virtual std::optional<int32_t> Timezone() const = 0;
    virtual std::optional<bool> IsEmulator() const = 0;
};

// The desktop: the locale's country from LC_ALL / LC_MESSAGES / LANG, the time zone from the
// system. A desktop has no mobile network or SIM card, and it is not a phone emulator; the
// environment can still say otherwise (BZ_NETWORK_COUNTRY, BZ_SIM_COUNTRY, BZ_DEVICE_EMULATOR),
// so the checks can be tried from the real program.
class DesktopPhoneFacts final : public IPhoneFacts {
public:
    static constexpr const char* ENV_NETWORK_COUNTRY = "BZ_NETWORK_COUNTRY";
    static constexpr const char* ENV_SIM_COUNTRY = "BZ_SIM_COUNTRY";
    static constexpr const char* ENV_EMULATOR = "BZ_DEVICE_EMULATOR";

    std::optional<std::string> LocaleCountry() const override;
    std::optional<std::string> NetworkCountry() const override;
    std::optional<std::string> SimCountry() const override;
    std::optional<int32_t> Timezone() const override;
    std::optional<bool> IsEmulator() const override;
};

// Fixed answers for tests.
class FakePhoneFacts final : public IPhoneFacts {
public:
    std::optional<std::string> localeCountry = "US";
    std::optional<std::string> networkCountry;
    std::optional<std::string> simCountry;
    std::optional<int32_t> timezone = 0;
    std::optional<bool> emulator = false;

    std::optional<std::string> LocaleCountry() const override { return localeCountry; }
    std::optional<std::string> NetworkCountry() const override { return networkCountry; }
    std::optional<std::string> SimCountry() const override { return simCountry; }
    std::optional<int32_t> Timezone() const override { return timezone; }
    std::optional<bool> IsEmulator() const override { return emulator; }
};

class AndroidToolHelper final {
public:
    AndroidToolHelper() = delete;

    // Upper case; "CN" when the device cannot tell.
    static std::string GetCountry();
    static std::string GetNetworkCountry();
    static std::string GetSimCountry();
    // 0 when the device cannot tell.
    static int32_t GetTimezone();
    // false when the device cannot tell.
    static bool IsEmulator();
    // Shake detection and sharing have no desktop counterpart: a log line each.
    static void OpenShake(int time);
    static void CloseShake();
    static void Share(const std::string& shareText, const std::string& subject);

    // Not owned; nullptr puts the desktop facts back.
    static void SetFacts(const IPhoneFacts* facts);
};

// The country part of a locale name: "de_DE.UTF-8" → "DE", "pt-BR" → "BR", "C" → "".
std::string CountryOfLocale(const std::string& locale);

}  // namespace bz::PlatformUtils
