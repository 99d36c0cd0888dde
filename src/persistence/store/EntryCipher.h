// Authenticated encryption of stored entries: AES-256-GCM under a key derived per install.
// A sealed entry is "v2:" + Base64(nonce | cipher text | tag); the entry's store key is bound
// in as associated data, so an entry copied under another key does not open either.
#pragma once

#include <string>
#include <string_view>

namespace bz::EntryCipher {

inline constexpr std::string_view kPrefix = "v2:";
inline constexpr size_t kSaltSize = 16;

// HKDF-SHA256 of the password with the install's salt: 32 key bytes.
std::string DeriveKey(std::string_view password, std::string_view salt);
std::string Seal(std::string_view plain, std::string_view key, std::string_view boundTo);
// Throws std::invalid_argument when the text is not sealed, damaged, or sealed otherwise.
std::string Open(std::string_view sealed, std::string_view key, std::string_view boundTo);
bool IsSealed(std::string_view text);
// Fresh random bytes (salts, nonces).
std::string RandomBytes(size_t count);

}  // namespace bz::EntryCipher
