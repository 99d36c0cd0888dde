// Feeds arbitrary server answers to the login envelope opening: raw bytes as the whole answer,
// and (first byte odd) bytes as the Base64 member texts of an otherwise well-formed envelope.
// Anything but a refusal (LoginAnswerError) is a fault.
#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "network/GameConfigHelper.h"
#include "network/NetworkConfig.h"
#include "persistence/store/PersistenceManager.h"
#include "persistence/store/PrefsStore.h"

namespace {
constexpr const char* kPassphrase = "fuzz passphrase";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_level(spdlog::level::off);
    bz::PersistenceManager::Instance().Configure(
        std::make_unique<bz::MemoryPrefsStore>(),
        std::filesystem::temp_directory_path() / "bz_fuzz_envelope",
        "0123456789abcdef0123456789abcdef");
    bz::NetworkConfig config;
    config.DevServerDomain = config.ProServerDomain = "127.0.0.1:1";
    config.SecretKey = kPassphrase;
    bz::NetworkConfigLoader::Instance().SetConfig(config);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string answer = bytes;
    if (data[0] & 1) {
        // Split the rest into the two members, so the Base64 and cipher paths see it.
        const size_t half = bytes.size() / 2;
        answer = nlohmann::json{{"meta", bytes.substr(0, half)}, {"data", bytes.substr(half)}}.dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    try {
        bz::GameConfigHelper::Instance().DecodeResponse(answer);
    } catch (const bz::LoginAnswerError&) {
    }
    return 0;
}
