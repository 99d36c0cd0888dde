/*
 * Derives a 32-byte key from a password and salt, then seals and opens entries with it. Seal and
 * Open must agree on the byte layout, the key and the boundTo text; a difference in one of them
 * makes Open throw. No state is kept between calls, so the caller has to hold the key and store
 * the salt.
 */
#include "persistence/store/EntryCipher.h"

#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

#include "persistence/store/Base64Encryptor.h"

namespace bz::EntryCipher {
namespace {

constexpr size_t kNonce = 12;
constexpr size_t kTag = 16;
// Part of the key derivation: changing this text changes every derived key, and entries sealed
// before would no longer open.
constexpr std::string_view kInfo = "balloonzoo store entry v2";

// Lets one deleter serve both context types, so they are freed on the throwing paths too.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};

const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

std::string RandomBytes(size_t count) {
    std::string out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        throw std::runtime_error("no random bytes from the system");
    }
    return out;
}

// The same password and salt give the same key again, which is what lets entries open after a
// restart once the salt is stored.
std::string DeriveKey(std::string_view password, std::string_view salt) {
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    std::string key(32, '\0');
    size_t size = key.size();
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) <= 0 ||
        EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), Bytes(salt), static_cast<int>(salt.size())) <= 0 ||
        EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), Bytes(password), static_cast<int>(password.size())) <=
            0 ||
        EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), Bytes(kInfo), static_cast<int>(kInfo.size())) <= 0 ||
        EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char*>(key.data()), &size) <= 0) {
        throw std::runtime_error("store key derivation failed");
    }
    return key;
}

bool IsSealed(std::string_view text) {
    return text.starts_with(kPrefix);
}

// Builds nonce, cipher text and tag in one buffer. A 5-byte text takes 12 + 5 + 16 = 33 bytes,
// which is 44 Base64 characters and 47 with the prefix.
std::string Seal(std::string_view plain, std::string_view key, std::string_view boundTo) {
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    // A fresh nonce for each call is essential: GCM loses its protection when a nonce repeats
    // under one key. The resize below keeps these bytes at the front.
    std::string out = RandomBytes(kNonce);
    out.resize(kNonce + plain.size() + kTag);
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    int n = 0;
    int tail = 0;
    // The call with a null output feeds boundTo as associated data and must precede the text. GCM
    // does not pad, so the tag starts right after plain.size() bytes, and it can be fetched only
    // after the final step.
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, Bytes(key), dst) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &n, Bytes(boundTo), static_cast<int>(boundTo.size())) !=
            1 ||
        EVP_EncryptUpdate(ctx.get(), dst + kNonce, &n, Bytes(plain), static_cast<int>(plain.size())) !=
            1 ||
        EVP_EncryptFinal_ex(ctx.get(), dst + kNonce + n, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, dst + kNonce + plain.size()) !=
            1) {
        throw std::runtime_error("store entry encryption failed");
    }
    return std::string(kPrefix) + Base64Encryptor::Encrypt(out);
}

std::string Open(std::string_view sealed, std::string_view key, std::string_view boundTo) {
    if (!IsSealed(sealed)) {
        throw std::invalid_argument("the entry is not in the sealed format");
    }
    const std::string raw = Base64Encryptor::Descrypt(sealed.substr(kPrefix.size()));
    // Exactly 28 bytes is still valid: it is the sealed form of an empty text.
    if (raw.size() < kNonce + kTag) {
        throw std::invalid_argument("the sealed entry is too short");
    }
    const size_t size = raw.size() - kNonce - kTag;
    std::string plain(size, '\0');
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    const auto* src = Bytes(raw);
    int n = 0;
    int tail = 0;
    // A separate copy because the OpenSSL control call takes a non-const pointer and raw is const.
    std::string tag(raw.substr(kNonce + size));
    // The tag is compared in the final step, so plain holds unverified bytes until then and is
    // returned only after that step succeeds.
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, Bytes(key), src) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &n, Bytes(boundTo), static_cast<int>(boundTo.size())) !=
            1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &n,
                          src + kNonce, static_cast<int>(size)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + n, &tail) !=
            1) {
        throw std::invalid_argument("the entry fails its integrity check (damaged or forged)");
    }
    return plain;
}

}  // namespace bz::EntryCipher
