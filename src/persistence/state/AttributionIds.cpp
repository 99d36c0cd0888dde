#include "persistence/state/AttributionIds.h"

#include <cctype>

#include "numbers/ProcessState.h"
#include "persistence/store/MD5Encryptor.h"
#include "platform/DesktopFacts.h"

namespace bz {
namespace {

IAttributionIds* installed = nullptr;
// The constant exists for its initialiser: the comma expression registers the reset at static
// initialisation, then yields true.
const bool kForgetsIds = (AddProcessReset(&installed, [] { installed = nullptr; }), true);

std::string MachineSeed() {
    const std::string id = DesktopMachineId();
    // The host name serves as seed only when there is no machine id.
    return id.empty() ? DesktopHostName() : id;
}

// 32 hex digits shaped as 8-4-4-4-12, lower case like the ids the SDKs report.
std::string AsUuid(std::string hex) {
    for (char& c : hex) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

}  // namespace

StandInAttributionIds::StandInAttributionIds() {
    std::string seed = MachineSeed();
    // Different prefixes give two unrelated ids from one seed; changing either would change that
    // id on every machine.
    idfa_ = AsUuid(MD5Encryptor::Encrypt("balloonzoo-advertising:" + seed));
    deviceId_ = AsUuid(MD5Encryptor::Encrypt("balloonzoo-device:" + seed));
}

IAttributionIds& GetAttributionIds() {
    static StandInAttributionIds standIn;
    return installed ? *installed : standIn;
}

void SetAttributionIds(IAttributionIds* ids) {
    installed = ids;
}

}  // namespace bz
