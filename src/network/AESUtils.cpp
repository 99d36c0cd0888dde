/*
 * Wraps OpenSSL's EVP cipher calls for text and byte input. Each encryption and decryption ends in
 * Run, which checks the key and IV sizes and does the work in one pass. The AES-prefixed overloads
 * reject empty arguments first and then hand over to the plainer ones. DecryptDataFromNet instead
 * derives its key and IV from a passphrase and the salt carried in the message.
 */
#include "network/AESUtils.h"

#include <openssl/evp.h>
#include <openssl/md5.h>

#include <memory>

#include "persistence/store/Base64Encryptor.h"

namespace bz {
namespace {

Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::string ToText(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Base64 errors become DecryptionError, so callers can tell a damaged text from a bad argument.
// This also covers an IV given as text, even when encrypting.
Bytes DecodeBase64(std::string_view text) {
    try {
        return ToBytes(Base64Encryptor::Descrypt(text));
    } catch (const std::invalid_argument&) {
        throw DecryptionError("the text is not Base64");
    }
}

// An empty key, or any length other than the three listed, ends in the exception, before OpenSSL
// reads the key's bytes.
const EVP_CIPHER* CipherFor(size_t keyLength) {
    switch (keyLength) {
        case 16:
            return EVP_aes_128_cbc();
        case 24:
            return EVP_aes_192_cbc();
        case 32:
            return EVP_aes_256_cbc();
        default:
            throw std::invalid_argument("key must be 16, 24 or 32 bytes long");
    }
}

// CBC needs an IV of exactly one 16-byte block. OpenSSL reads that many bytes from the pointer
// without knowing the vector's size, so a shorter one would be read past its end.
void CheckIv(const Bytes& iv) {
    if (iv.size() != 16) {
        throw std::invalid_argument("iv must be 16 bytes long");
    }
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Handles both directions, with encrypt choosing which. The unique_ptr frees the context on every
// path, including the throws.
Bytes Run(bool encrypt, const unsigned char* input, size_t length, const Bytes& key,
          const Bytes& iv) {
    const EVP_CIPHER* cipher = CipherFor(key.size());
    CheckIv(iv);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(),
                                  encrypt ? 1 : 0) != 1) {
        throw DecryptionError("the cipher could not be set up");
    }
    // Padding adds 1 to 16 bytes when encrypting, so one spare block is enough: 20 bytes in give
    // 32 out, within the 36 reserved.
    Bytes out(length + 16);
    int written = 0;
    int last = 0;
    // The order matters: the final call writes behind the bytes counted in written, which the
    // update has just set. When decrypting, the final call also checks and removes the padding,
    // which is where a wrong key normally shows.
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input, static_cast<int>(length)) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
        throw DecryptionError(encrypt ? "encryption failed"
                                      : "decryption failed (wrong key or damaged text)");
    }
    // Cuts the reserve down to the real length. Decrypting one block that holds 5 characters
    // leaves exactly 5 bytes.
    out.resize(static_cast<size_t>(written + last));
    return out;
}

Bytes Md5(const Bytes& input) {
    Bytes digest(MD5_DIGEST_LENGTH);
    unsigned int size = 0;
    if (EVP_Digest(input.data(), input.size(), digest.data(), &size, EVP_md5(), nullptr) != 1) {
        throw DecryptionError("MD5 failed");
    }
    digest.resize(size);
    return digest;
}

}  // namespace

void AESUtils::DeriveKeyAndIV(const Bytes& data, const std::optional<Bytes>& salt, int count,
                              Bytes& key, Bytes& iv) {
    if (count < 1) {
        throw std::invalid_argument("count must be at least 1");
    }
    Bytes d = data;
    if (salt) {
        d.insert(d.end(), salt->begin(), salt->end());
    }
    Bytes material;
    Bytes block;
    // Each MD5 digest is 16 bytes, so three rounds yield the 48 needed. Every round hashes the
    // previous digest followed by data and salt; in the first round the previous digest is empty.
    while (material.size() < 48) {
        Bytes input = block;
        input.insert(input.end(), d.begin(), d.end());
        block = Md5(input);
        // Starts at 1 because the hash above was the first of count; a count of 1 skips the loop.
        for (int i = 1; i < count; ++i) {
            block = Md5(block);
        }
        material.insert(material.end(), block.begin(), block.end());
    }
    // The first two digests form the key and the third forms the IV.
    key.assign(material.begin(), material.begin() + 32);
    iv.assign(material.begin() + 32, material.begin() + 48);
}

std::string AESUtils::DecryptDataFromNet(std::string_view inputBase64,
                                         std::string_view passphrase) {
    const Bytes raw = DecodeBase64(inputBase64);
    // 8 marker bytes, 8 salt bytes, then at least one cipher block.
    if (raw.size() < 32) {
        throw DecryptionError("the text is too short for a salted cipher text");
    }
    // Bytes 8 to 15 are the salt, and the cipher text starts at byte 16. The size check above
    // keeps both ranges inside the buffer.
    const Bytes salt(raw.begin() + 8, raw.begin() + 16);
    Bytes key;
    Bytes iv;
    // The count has to match the one used when encrypting. The derived 32-byte key makes Run
    // choose AES-256.
    DeriveKeyAndIV(ToBytes(passphrase), salt, 1, key, iv);
    return ToText(Run(false, raw.data() + 16, raw.size() - 16, key, iv));
}

DecryptionResultEntity AESUtils::DecryptToStr(const Bytes& cipherByte, const Bytes& key,
                                              const Bytes& iv) {
    DecryptionResultEntity result;
    result.ResultOfByteArray = Run(false, cipherByte.data(), cipherByte.size(), key, iv);
    result.ResultOfString = ToText(result.ResultOfByteArray);
    return result;
}

std::string AESUtils::DecryptToStr(std::string_view cipherText, const Bytes& key, const Bytes& iv) {
    return DecryptToStr(DecodeBase64(cipherText), key, iv).ResultOfString;
}

std::string AESUtils::AESDecryptToStr(std::string_view cipherText, std::string_view keyStr,
                                      std::string_view IVStr) {
    if (cipherText.empty()) {
        throw ArgumentNullError("cipherText");
    }
    if (keyStr.empty()) {
        throw std::invalid_argument("key can not be null");
    }
    if (IVStr.empty()) {
        throw std::invalid_argument("iv can not be null");
    }
    // The two texts are read differently: the key's characters are used directly as bytes, while
    // the IV is Base64. A 16-character key therefore selects AES-128, and a 16-byte IV arrives as
    // 24 characters.
    return DecryptToStr(cipherText, ToBytes(keyStr), DecodeBase64(IVStr));
}

std::string AESUtils::AESDecryptToStr(std::string_view cipherText, const Bytes& key,
                                      const Bytes& iv) {
    if (cipherText.empty()) {
        throw ArgumentNullError("cipherText");
    }
    if (key.empty()) {
        throw std::invalid_argument("key can not be null");
    }
    if (iv.empty()) {
        throw std::invalid_argument("iv can not be null");
    }
    return DecryptToStr(cipherText, key, iv);
}

// Makes no check for empty text itself; the AES-prefixed overloads do that. The cipher bytes are
// not printable, so they leave as Base64, the form the text overload of DecryptToStr accepts.
std::string AESUtils::EncrtyptToStr(std::string_view plainText, const Bytes& key, const Bytes& iv) {
    const Bytes out = Run(true, reinterpret_cast<const unsigned char*>(plainText.data()),
                          plainText.size(), key, iv);
    return Base64Encryptor::Encrypt(ToText(out));
}

std::string AESUtils::AESEncrtyptToStr(std::string_view plainText, std::string_view keyStr,
                                       std::string_view IVStr) {
    if (plainText.empty()) {
        throw std::invalid_argument("plainText can not be null");
    }
    if (keyStr.empty()) {
        throw std::invalid_argument("keyStr can not be null");
    }
    if (IVStr.empty()) {
        throw std::invalid_argument("IVStr can not be null");
    }
    // Key and IV are read as in the decrypting overload, so the same pair of strings works both
    // ways.
    return EncrtyptToStr(plainText, ToBytes(keyStr), DecodeBase64(IVStr));
}

std::string AESUtils::AESEncrtyptToStr(std::string_view plainText, const Bytes& key,
                                       const Bytes& iv) {
    if (plainText.empty()) {
        throw std::invalid_argument("plainText can not be null");
    }
    if (key.empty()) {
        throw std::invalid_argument("key can not be null");
    }
    if (iv.empty()) {
        throw std::invalid_argument("iv can not be null");
    }
    return EncrtyptToStr(plainText, key, iv);
}

}  // namespace bz
