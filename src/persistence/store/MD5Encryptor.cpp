/*
 * Computes an MD5 digest and spells it as upper-case hexadecimal. PersistenceManager uses the
 * result for row keys and file names, so a change in the spelling would leave existing entries
 * unfound.
 */
#include "persistence/store/MD5Encryptor.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace bz {

std::string MD5Encryptor::Encrypt(std::string_view raw) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(raw.data(), raw.size(), digest, &size, EVP_md5(), nullptr) != 1) {
        throw std::runtime_error("MD5 digest failed");
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: the byte 0xA7 becomes "A7".
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0F]);
    }
    return out;
}

// The comparison is case-sensitive, so a lower-case digest does not match.
bool MD5Encryptor::IsMD5Hash(std::string_view raw, std::string_view toVerify) {
    return Encrypt(raw) == toVerify;
}

}  // namespace bz
