// AES-CBC with PKCS#7 padding on UTF-8 text, and the passphrase-salted format of the server's
// login envelope (the OpenSSL command line's "Salted__" layout, key derivation MD5).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bz {

using Bytes = std::vector<unsigned char>;

// A required argument that is missing or empty; what() names it.
class ArgumentNullError final : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A text that does not decrypt: not Base64, too short, wrong key or passphrase.
class DecryptionError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DecryptionResultEntity final {
    std::string ResultOfString;
    Bytes ResultOfByteArray;
};

// Every operation raises std::invalid_argument (ArgumentNullError for a missing cipher text) on
// bad arguments and DecryptionError when the cipher rejects the input. The key length (16, 24
// or 32 bytes) picks AES-128, -192 or -256.
class AESUtils final {
public:
    AESUtils() = delete;

    // Plaintext of a Base64 "Salted__" text made with this passphrase (AES-256-CBC).
    static std::string DecryptDataFromNet(std::string_view inputBase64,
                                          std::string_view passphrase);
    // OpenSSL's EVP_BytesToKey with MD5: a 32-byte key and a 16-byte IV.
    static void DeriveKeyAndIV(const Bytes& data, const std::optional<Bytes>& salt, int count,
                               Bytes& key, Bytes& iv);

    static DecryptionResultEntity DecryptToStr(const Bytes& cipherByte, const Bytes& key,
                                               const Bytes& iv);
    static std::string DecryptToStr(std::string_view cipherText, const Bytes& key, const Bytes& iv);
    static std::string AESDecryptToStr(std::string_view cipherText, std::string_view keyStr,
                                       std::string_view IVStr);
    static std::string AESDecryptToStr(std::string_view cipherText, const Bytes& key,
                                       const Bytes& iv);

    static std::string EncrtyptToStr(std::string_view plainText, const Bytes& key, const Bytes& iv);
    static std::string AESEncrtyptToStr(std::string_view plainText, std::string_view keyStr,
                                        std::string_view IVStr);
    static std::string AESEncrtyptToStr(std::string_view plainText, const Bytes& key,
                                        const Bytes& iv);
};

}  // namespace bz
