// Facts about the device and the app that the player state reports but never stores.
#pragma once

#include <cstdint>
#include <string>

namespace bz {

class IDeviceFacts {
public:
    virtual ~IDeviceFacts() = default;
    virtual std::string AppPkg() const = 0;
    // The application id of the network configuration.
    virtual std::string AppId() const = 0;
    virtual std::string AppVersion() const = 0;
    // Upper-case country code of the device locale.
    virtual std::string Country() const = 0;
    // Two-letter code of the system language.
    virtual std::string Language() const = 0;
    // Standard (not daylight-saving) offset from UTC in whole hours, truncated toward zero.
    virtual int32_t TimeZone() const = 0;
    virtual std::string OsVersion() const = 0;
    virtual std::string DeviceModel() const = 0;
    virtual std::string DeviceName() const = 0;
};

// The desktop build: locale from the environment, time zone from the clock, OS from uname.
class DesktopDeviceFacts final : public IDeviceFacts {
public:
    DesktopDeviceFacts();

    std::string AppPkg() const override { return appPkg_; }
    std::string AppId() const override { return appId_; }
    std::string AppVersion() const override { return appVersion_; }
    std::string Country() const override { return country_; }
    std::string Language() const override { return language_; }
    int32_t TimeZone() const override;
    std::string OsVersion() const override { return osVersion_; }
    std::string DeviceModel() const override { return deviceModel_; }
    std::string DeviceName() const override { return deviceName_; }

    // Set by the network layer once its configuration is read.
    void SetAppId(std::string appId) { appId_ = std::move(appId); }

private:
    std::string appPkg_;
    std::string appId_;
    std::string appVersion_;
    std::string country_;
    std::string language_;
    std::string osVersion_;
    std::string deviceModel_;
    std::string deviceName_;
};

// The installed facts; a process-wide DesktopDeviceFacts until something else is installed.
IDeviceFacts& GetDeviceFacts();
DesktopDeviceFacts& GetDesktopDeviceFacts();
// Not owned; nullptr puts the desktop facts back.
void SetDeviceFacts(IDeviceFacts* facts);

// Reads the country part of a locale name: "de_DE.UTF-8" → "DE", "pt-BR" → "BR", "C" → "".
std::string CountryFromLocaleName(const std::string& locale);

}  // namespace bz
