/*
 * Converts between raw bytes and padded Base64 through OpenSSL's block functions, adding the
 * strict input checks and exact output lengths that those leave to the caller.
 */
#include "persistence/store/Base64Encryptor.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace bz {
namespace {

bool IsAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

}  // namespace

std::string Base64Encryptor::Encrypt(std::string_view raw) {
    // Three bytes, or a started group of three, become four characters: 16 bytes give 4 * (18 / 3)
    // = 24. OpenSSL also writes a closing zero, which lands on the string's own terminator.
    std::string out(4 * ((raw.size() + 2) / 3), '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(raw.data()),
                                  static_cast<int>(raw.size()));
    out.resize(static_cast<size_t>(written));
    return out;
}

std::string Base64Encryptor::Descrypt(std::string_view raw) {
    if (raw.size() % 4 != 0) {
        throw std::invalid_argument("not Base64: length is not a multiple of 4");
    }
    size_t padding = 0;
    if (!raw.empty() && raw.back() == '=') {
        padding = raw.size() >= 2 && raw[raw.size() - 2] == '=' ? 2 : 1;
    }
    // Checked here because EVP_DecodeBlock skips leading white space. At most two trailing "=" are
    // exempt, so "====" is refused.
    for (size_t i = 0; i + padding < raw.size(); ++i) {
        if (!IsAlphabet(raw[i])) {
            throw std::invalid_argument("not Base64: unexpected character");
        }
    }
    std::string out(raw.size() / 4 * 3, '\0');
    int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(raw.data()),
                                  static_cast<int>(raw.size()));
    if (written < 0) {
        throw std::invalid_argument("not Base64");
    }
    // OpenSSL counts padding as decoded zero bytes: "TQ==" yields 3, less 2 of padding, so 1 byte
    // remains.
    out.resize(static_cast<size_t>(written) - padding);
    return out;
}

}  // namespace bz
