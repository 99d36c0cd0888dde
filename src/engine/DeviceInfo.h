// Device facts and the clipboard, behind interfaces so tests and phones can replace them.
#pragma once

#include <cstdint>
#include <string>

namespace bz {

class IDeviceInfo {
public:
    virtual ~IDeviceInfo() = default;
    // "en_US"-style locale of number and date formats.
    virtual std::string Locale() const = 0;
    // Decimal separator of that locale ("." or ",").
    virtual std::string DecimalSeparator() const = 0;
    // English language name ("English", "Chinese", ...), as engines report it.
    virtual std::string SystemLanguage() const = 0;
    // ISO 639-1 code ("en").
    virtual std::string LanguageCode() const = 0;
    // Local time minus UTC now, in seconds.
    virtual int32_t TimeZoneOffsetSeconds() const = 0;
    // IANA name when known ("Europe/Berlin"), else "".
    virtual std::string TimeZoneId() const = 0;
    virtual std::string OperatingSystem() const = 0;  // "Linux 6.1.0"
    virtual std::string DeviceModel() const = 0;
    virtual std::string DeviceName() const = 0;
    virtual std::string DeviceUniqueId() const = 0;
};

// Reads the desktop's environment (LANG / LC_ALL, uname, hostname, /etc/timezone).
class DesktopDeviceInfo final : public IDeviceInfo {
public:
    std::string Locale() const override;
    std::string DecimalSeparator() const override;
    std::string SystemLanguage() const override;
    std::string LanguageCode() const override;
    int32_t TimeZoneOffsetSeconds() const override;
    std::string TimeZoneId() const override;
    std::string OperatingSystem() const override;
    std::string DeviceModel() const override;
    std::string DeviceName() const override;
    std::string DeviceUniqueId() const override;
};

// Fixed answers for tests; every field settable.
class FakeDeviceInfo final : public IDeviceInfo {
public:
    std::string locale = "en_US";
    std::string decimalSeparator = ".";
    std::string systemLanguage = "English";
    std::string languageCode = "en";
    int32_t timeZoneOffsetSeconds = 0;
    std::string timeZoneId = "UTC";
    std::string operatingSystem = "Linux";
    std::string deviceModel = "Desktop";
    std::string deviceName = "test";
    std::string deviceUniqueId = "test-device";

    std::string Locale() const override { return locale; }
    std::string DecimalSeparator() const override { return decimalSeparator; }
    std::string SystemLanguage() const override { return systemLanguage; }
    std::string LanguageCode() const override { return languageCode; }
    int32_t TimeZoneOffsetSeconds() const override { return timeZoneOffsetSeconds; }
    std::string TimeZoneId() const override { return timeZoneId; }
    std::string OperatingSystem() const override { return operatingSystem; }
    std::string DeviceModel() const override { return deviceModel; }
    std::string DeviceName() const override { return deviceName; }
    std::string DeviceUniqueId() const override { return deviceUniqueId; }
};

// The process's device facts; DesktopDeviceInfo until something is installed (not owned).
IDeviceInfo& GetDeviceInfo();
void SetDeviceInfo(IDeviceInfo* info);

class IClipboard {
public:
    virtual ~IClipboard() = default;
    virtual std::string GetText() const = 0;
    virtual void SetText(const std::string& text) = 0;
};

// Holds the text in memory: headless runs and tests. The SDL back end installs its own.
class MemoryClipboard final : public IClipboard {
public:
    std::string GetText() const override { return text_; }
    void SetText(const std::string& text) override { text_ = text; }

private:
    std::string text_;
};

IClipboard& GetClipboard();
void SetClipboard(IClipboard* clipboard);

}  // namespace bz
