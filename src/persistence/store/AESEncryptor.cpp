/*
 * Turns text into AES-256-ECB cipher blocks wrapped in Base64, and back. Both directions go
 * through Run, which owns the OpenSSL context for one call and keeps no state. PersistenceManager
 * calls Decrypt to read entries of the older unsealed format.
 */
#include "persistence/store/AESEncryptor.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "persistence/store/Base64Encryptor.h"

namespace bz {
namespace {

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

constexpr size_t kKeySize = 32;
constexpr size_t kBlock = 16;

// PKCS#7 adds 1 to 16 bytes when encrypting, so the buffer has one spare block: 5 bytes become 16,
// and 16 become 32. Decrypting only shrinks, and the final resize cuts the buffer to the bytes
// written.
std::string Run(std::string_view input, std::string_view password, bool encrypt) {
    if (password.size() != kKeySize) {
        throw std::invalid_argument("store password must be 32 bytes");
    }
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr,
                                  reinterpret_cast<const unsigned char*>(password.data()), nullptr,
                                  encrypt ? 1 : 0) != 1) {
        throw std::runtime_error("AES: cannot set up the cipher");
    }
    std::string out(input.size() + kBlock, '\0');
    int written = 0;
    int tail = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), dst, &written,
                         reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), dst + written, &tail) != 1) {
        throw std::invalid_argument("AES: the entry does not decrypt with the store password");
    }
    out.resize(static_cast<size_t>(written + tail));
    return out;
}

}  // namespace

std::string AESEncryptor::Encrypt(std::string_view plainText, std::string_view password) {
    return Base64Encryptor::Encrypt(Run(plainText, password, true));
}

std::string AESEncryptor::Decrypt(std::string_view encryptedText, std::string_view password) {
    std::string cipher = Base64Encryptor::Descrypt(encryptedText);
    // Padding gives even an empty text one full block, so an empty cipher text cannot come from
    // Encrypt. A length of 20 leaves 4 over and is refused before OpenSSL sees it.
    if (cipher.empty() || cipher.size() % kBlock != 0) {
        throw std::invalid_argument("AES: the entry is not a whole number of cipher blocks");
    }
    return Run(cipher, password, false);
}

}  // namespace bz
