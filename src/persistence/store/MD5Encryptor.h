// Hashes collection names into store keys.
#pragma once

#include <string>
#include <string_view>

namespace bz {

class MD5Encryptor final {
public:
    // MD5 of the UTF-8 bytes as 32 upper-case hexadecimal digits.
    static std::string Encrypt(std::string_view raw);
    static bool IsMD5Hash(std::string_view raw, std::string_view toVerify);
};

}  // namespace bz
