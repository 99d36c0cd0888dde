// Feeds arbitrary answers of the geolocation service to the location parser: raw bytes, and
// (first byte odd) the bytes as the members of an otherwise well-formed answer. A crash, or a
// result without a country code, is a fault.
#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "network/LocationOperation.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string answer = bytes;
    if (data[0] & 1) {
        // The raw bytes as JSON values of the members the game reads, where they parse.
        nlohmann::json doc = nlohmann::json::object();
        const char* names[] = {"countryCode", "offset", "proxy", "hosting", "status", "lat"};
        size_t start = 0;
        for (size_t i = 0; i < std::size(names) && start < bytes.size(); ++i) {
            const size_t end = std::min(bytes.size(), start + 1 + bytes.size() / 6);
            nlohmann::json value =
                nlohmann::json::parse(bytes.substr(start, end - start), nullptr, false);
            doc[names[i]] = value.is_discarded() ? nlohmann::json(bytes.substr(start, end - start))
                                                 : value;
            start = end;
        }
        answer = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    const auto result = bz::LocationOutput::Parse(answer);
    if (result && result->countryCode.empty()) {
        std::abort();
    }
    return 0;
}
