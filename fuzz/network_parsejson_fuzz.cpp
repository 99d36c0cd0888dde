// Feeds arbitrary login documents (types that do not match, huge numbers, deep nesting) to
// GameConfigHelper::ParseJson inside a well-formed envelope. A refusal (LoginAnswerError) is
// fine; any other exception, a crash, or a stored user id that became empty is a fault.
#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "network/AESUtils.h"
#include "network/GameConfigHelper.h"
#include "network/NetworkConfig.h"
#include "persistence/store/Base64Encryptor.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/store/PersistenceManager.h"
#include "persistence/store/PrefsStore.h"

namespace {

constexpr const char* kPassphrase = "fuzz passphrase";

// Builds one envelope member: the Base64 of an 8-byte "Salted__" marker, the 8 salt bytes and the
// cipher. The salt in that header must equal the one given to the key derivation, or the member no
// longer opens with the same passphrase.
std::string Encrypt(const std::string& plain) {
    const bz::Bytes salt{'s', 'a', 'l', 't', 's', 'a', 'l', 't'};
    static bz::Bytes key;
    static bz::Bytes iv;
    // With a fixed salt and passphrase the key and iv are the same for every input, so they are
    // derived once and kept in the statics.
    if (key.empty()) {
        const std::string pass = kPassphrase;
        bz::AESUtils::DeriveKeyAndIV(bz::Bytes(pass.begin(), pass.end()), salt, 1, key, iv);
    }
    // The cipher comes back as Base64 text, so it is decoded first; header and cipher are then
    // encoded together as one text. An empty document skips the cipher and gives the 16-byte
    // header alone.
    const std::string cipher =
        plain.empty() ? std::string()
                      : bz::Base64Encryptor::Descrypt(bz::AESUtils::EncrtyptToStr(plain, key, iv));
    return bz::Base64Encryptor::Encrypt("Salted__saltsalt" + cipher);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_level(spdlog::level::off);
    bz::PersistenceManager::Instance().Configure(
        std::make_unique<bz::MemoryPrefsStore>(),
        std::filesystem::temp_directory_path() / "bz_fuzz_parsejson",
        "0123456789abcdef0123456789abcdef");
    bz::NetworkConfig config;
    config.DevServerDomain = config.ProServerDomain = "127.0.0.1:1";
    config.SecretKey = kPassphrase;
    bz::NetworkConfigLoader::Instance().SetConfig(config);
    // The check after each input needs a user id in place before the first one runs.
    bz::CommonDataCollection::SetUserId("stored-uid");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string document(reinterpret_cast<const char*>(data), size);
    static const std::string meta = Encrypt(R"({"session_token":"t"})");
    const std::string answer = nlohmann::json{{"meta", meta}, {"data", Encrypt(document)}}.dump();
    try {
        bz::GameConfigHelper::Instance().ParseJson(answer);
    } catch (const bz::LoginAnswerError&) {
    }
    // Runs after a refusal as well as after an accepted document, so neither outcome may leave the
    // id missing or empty.
    const std::optional<std::string> uid = bz::CommonDataCollection::UserId();
    if (!uid || uid->empty()) {
        __builtin_trap();
    }
    return 0;
}
