// Reads the store password from the deployment settings.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bz {

// The environment variable that overrides the password file.
inline constexpr const char* kStorePasswordEnv = "BZ_STORE_PASSWORD";

// The default settings file: assets/Config/StoreConfig.json.
std::filesystem::path DefaultStoreConfigPath();

// BZ_STORE_PASSWORD if set, else member "PASSWORD" of the given JSON file. Throws
// std::runtime_error (never quoting the value) when neither gives 32 ASCII characters.
std::string LoadStorePassword(const std::filesystem::path& configFile = DefaultStoreConfigPath());

// Passwords an earlier version used (member "PREVIOUS_PASSWORDS", a list), newest first, so an
// update can change the password without losing saves. Empty when there are none.
std::vector<std::string> LoadPreviousStorePasswords(
    const std::filesystem::path& configFile = DefaultStoreConfigPath());

}  // namespace bz
