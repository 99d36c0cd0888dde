// AES-256-ECB with PKCS#7 padding, Base64 outside: the cipher of every stored entry.
#pragma once

#include <string>
#include <string_view>

namespace bz {

class AESEncryptor final {
public:
    // password: exactly 32 bytes, used as the key as is. Throws std::invalid_argument otherwise.
    static std::string Encrypt(std::string_view plainText, std::string_view password);
    // Throws std::invalid_argument when the text is not Base64 or does not decrypt.
    static std::string Decrypt(std::string_view encryptedText, std::string_view password);
};

}  // namespace bz
