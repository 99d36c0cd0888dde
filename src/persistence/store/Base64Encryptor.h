// Standard Base64 with "=" padding.
#pragma once

#include <string>
#include <string_view>

namespace bz {

class Base64Encryptor final {
public:
    static std::string Encrypt(std::string_view raw);
    // Strict: only the standard alphabet, length a multiple of four, padding at the end.
    // Throws std::invalid_argument on anything else.
    static std::string Descrypt(std::string_view raw);
};

}  // namespace bz
