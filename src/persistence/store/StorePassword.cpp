/*
 * Gets the store password from the environment or a JSON settings file, and the list of former
 * passwords from the same kind of file. Current and former passwords pass the same check before
 * they are returned. A missing current password is an error, while a missing list is normal.
 */
#include "persistence/store/StorePassword.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace bz {
namespace {

// Accepts codes 0x21 to 0x7E, so a space is refused. Bytes from 0x80 up fail whether char is
// signed or not. The message names the source, not the password.
void CheckPassword(const std::string& password, const std::string& source) {
    bool ascii = true;
    for (char c : password) {
        ascii = ascii && c > 0x20 && c < 0x7F;
    }
    if (password.size() != 32 || !ascii) {
        throw std::runtime_error("store password from " + source +
                                 " must be 32 printable ASCII characters");
    }
}

}  // namespace

std::filesystem::path DefaultStoreConfigPath() {
    return std::filesystem::path(BZ_ASSETS_DIR) / "Config" / "StoreConfig.json";
}

std::string LoadStorePassword(const std::filesystem::path& configFile) {
    // An empty variable counts as unset. A malformed one throws instead of falling back to the
    // file.
    if (const char* env = std::getenv(kStorePasswordEnv); env != nullptr && *env != '\0') {
        std::string password = env;
        CheckPassword(password, kStorePasswordEnv);
        return password;
    }
    std::ifstream in(configFile);
    if (!in) {
        throw std::runtime_error("store password: cannot read " + configFile.string());
    }
    // With exceptions off, broken JSON gives a discarded value, which fails the is_object test
    // below.
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object() || !doc.contains("PASSWORD") || !doc["PASSWORD"].is_string()) {
        throw std::runtime_error("store password: " + configFile.string() +
                                 " has no text member PASSWORD");
    }
    std::string password = doc["PASSWORD"].get<std::string>();
    CheckPassword(password, configFile.string());
    return password;
}

// A missing file, broken JSON or an absent member gives an empty list. A member of the wrong shape
// throws, and so does one bad entry.
std::vector<std::string> LoadPreviousStorePasswords(const std::filesystem::path& configFile) {
    std::vector<std::string> result;
    std::ifstream in(configFile);
    if (!in) {
        return result;
    }
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object() || !doc.contains("PREVIOUS_PASSWORDS")) {
        return result;
    }
    const nlohmann::json& list = doc["PREVIOUS_PASSWORDS"];
    if (!list.is_array()) {
        throw std::runtime_error("store password: PREVIOUS_PASSWORDS of " + configFile.string() +
                                 " is not a list");
    }
    for (const nlohmann::json& item : list) {
        if (!item.is_string()) {
            throw std::runtime_error("store password: PREVIOUS_PASSWORDS holds a non-text");
        }
        CheckPassword(item.get<std::string>(), configFile.string());
        result.push_back(item.get<std::string>());
    }
    return result;
}

}  // namespace bz
