// The advertising and device identifiers the attribution service reports.
#pragma once

#include <string>

namespace bz {

class IAttributionIds {
public:
    virtual ~IAttributionIds() = default;
    // The advertising identifier.
    virtual std::string Idfa() const = 0;
    // The service's own device identifier.
    virtual std::string DeviceId() const = 0;
};

// Until the analytics layer installs the real service: ids derived from the machine, stable
// across runs, hashed so the machine's own id is never sent.
class StandInAttributionIds final : public IAttributionIds {
public:
    StandInAttributionIds();
    std::string Idfa() const override { return idfa_; }
    std::string DeviceId() const override { return deviceId_; }

private:
    std::string idfa_;
    std::string deviceId_;
};

IAttributionIds& GetAttributionIds();
// Not owned; nullptr puts the stand-in back.
void SetAttributionIds(IAttributionIds* ids);

}  // namespace bz
