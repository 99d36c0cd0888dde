/*
 * Turns bytes into text and back, hashes and signs them, and seals text in a salted envelope under
 * a passphrase. Encryption runs from a random salt through DeriveKeyAndIV to Cipher and then
 * Base64Encode; decryption takes the same path backwards, reading the salt out of the text itself.
 * The functions share no state, and OpenSSL failures surface as CryptoError.
 */
#include "server/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <memory>

namespace bz::server {
namespace {

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kB64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Packs three bytes into 24 bits and writes them as four 6-bit letters. A tail of one or two bytes
// gives two or three letters, then "=" up to four if pad is set: the single byte "M" (77) splits
// into 19 and 16, so "TQ==" or, unpadded, "TQ".
std::string Encode64(std::string_view bytes, const char* alphabet, bool pad) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The uint8_t casts matter where char is signed: a byte of 0x80 or more would otherwise
        // sign-extend and overwrite its neighbours' bits.
        uint32_t v =
            (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        if (rest == 2)
            v |= uint8_t(bytes[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        if (rest == 2)
            out += alphabet[(v >> 6) & 63];
        if (pad)
            out.append(rest == 1 ? "==" : "=");
    }
    return out;
}

// Lets unique_ptr free the context on the throwing paths of Cipher too.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

std::string Cipher(bool encrypt, std::string_view input, const unsigned char* key,
                   const unsigned char* iv) {
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx ||
        EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1)
        throw CryptoError("cipher set-up failed");
    // Padding adds at most one 16-byte block, so 32 spare bytes are enough in both directions.
    // Five input bytes get a 37-byte buffer, of which encryption keeps 16 after the resize.
    std::string out(input.size() + 32, '\0');
    int n1 = 0, n2 = 0;
    // Final must write behind the n1 bytes of Update. It adds the padding when encrypting, and
    // checks and strips it when decrypting, which is where a wrong key usually shows.
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n1,
                         reinterpret_cast<const unsigned char*>(input.data()),
                         int(input.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + n1, &n2) != 1)
        throw CryptoError(encrypt ? "encryption failed"
                                  : "decryption failed (wrong passphrase or damaged text)");
    out.resize(std::size_t(n1 + n2));
    return out;
}

}  // namespace

std::string RandomBytes(std::size_t count) {
    std::string out(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), int(count)) != 1)
        throw CryptoError("no random bytes available");
    return out;
}

std::string Base64Encode(std::string_view bytes) {
    return Encode64(bytes, kB64, true);
}
std::string Base64UrlEncode(std::string_view bytes) {
    return Encode64(bytes, kB64Url, false);
}

// Collects 6 bits per letter and emits a byte once 8 are there. "TQ==" gives 19 * 64 + 16 = 1232
// in 12 bits; shifted right by 4 that is 77, "M", and the 4 bits left over are dropped.
// Whitespace, line breaks and the URL-safe letters "-" and "_" throw.
std::string Base64Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=') {
            ++padding;
            continue;
        } else
            throw CryptoError("not Base64");
        if (padding > 0)
            throw CryptoError("not Base64: data after padding");
        // Old bits run off the top of acc harmlessly, as only the lowest few are still unread.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xFF);
        }
    }
    // Six bits left over mean that the last group had a single letter, which cannot hold a byte.
    if (padding > 2 || bits >= 6)
        throw CryptoError("not Base64: bad length");
    return out;
}

std::string HexEncode(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Use out only when this returns true: a bad digit midway leaves the bytes decoded so far in it.
// "4d" becomes 4 * 16 + 13 = 77, and empty input succeeds with empty output.
bool HexDecode(std::string_view hex, std::string& out) {
    if (hex.size() % 2 != 0)
        return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out += char(hi * 16 + lo);
    }
    return true;
}

// Returns the 32 raw bytes, not text; Sha256Hex gives the 64-letter form.
std::string Sha256(std::string_view data) {
    unsigned char md[SHA256_DIGEST_LENGTH];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1)
        throw CryptoError("sha256 failed");
    return std::string(reinterpret_cast<char*>(md), len);
}

std::string Sha256Hex(std::string_view data) {
    return HexEncode(Sha256(data));
}

std::string HmacSha256(std::string_view key, std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.data(), int(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), md, &len))
        throw CryptoError("hmac failed");
    return std::string(reinterpret_cast<char*>(md), len);
}

// The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
// sides.
bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Chains MD5 blocks until 48 bytes are filled: the first hashes passphrase and salt, each later
// one puts the previous block in front of them. Blocks one and two become the key, block three the
// IV.
void DeriveKeyAndIV(std::string_view passphrase, std::string_view salt, unsigned char key[32],
                    unsigned char iv[16]) {
    unsigned char material[48];
    std::size_t have = 0;
    unsigned char block[16];
    bool first = true;
    while (have < sizeof material) {
        std::string d;
        if (!first)
            d.assign(reinterpret_cast<char*>(block), sizeof block);
        d.append(passphrase);
        d.append(salt);
        unsigned int len = 0;
        if (EVP_Digest(d.data(), d.size(), block, &len, EVP_md5(), nullptr) != 1 || len != 16)
            throw CryptoError("md5 failed");
        std::size_t take = std::min<std::size_t>(16, sizeof material - have);
        std::copy(block, block + take, material + have);
        have += take;
        first = false;
    }
    std::copy(material, material + 32, key);
    std::copy(material + 32, material + 48, iv);
    // Unlike a plain memset before return, OPENSSL_cleanse is not optimised away.
    OPENSSL_cleanse(material, sizeof material);
}

std::string EnvelopeEncryptWithSalt(std::string_view plain, std::string_view passphrase,
                                    std::string_view salt) {
    // EnvelopeDecrypt cuts the salt out at fixed offsets 8 to 15, so any other length would shift
    // the ciphertext.
    if (salt.size() != 8)
        throw CryptoError("salt must be 8 bytes");
    unsigned char key[32], iv[16];
    DeriveKeyAndIV(passphrase, salt, key, iv);
    std::string raw = "Salted__";
    raw.append(salt);
    raw += Cipher(true, plain, key, iv);
    OPENSSL_cleanse(key, sizeof key);
    return Base64Encode(raw);
}

// A fresh salt for each call makes equal plain texts encrypt differently.
std::string EnvelopeEncrypt(std::string_view plain, std::string_view passphrase) {
    return EnvelopeEncryptWithSalt(plain, passphrase, RandomBytes(8));
}

std::string EnvelopeDecrypt(std::string_view base64, std::string_view passphrase) {
    std::string raw = Base64Decode(base64);
    // The smallest envelope is 8 bytes of marker, 8 of salt and one 16-byte block, since padding
    // fills a block even for empty text. Beyond the first 16 bytes only whole blocks can be
    // decrypted.
    if (raw.size() < 32 || (raw.size() - 16) % 16 != 0)
        throw CryptoError("envelope text too short");
    unsigned char key[32], iv[16];
    DeriveKeyAndIV(passphrase, std::string_view(raw).substr(8, 8), key, iv);
    std::string plain = Cipher(false, std::string_view(raw).substr(16), key, iv);
    OPENSSL_cleanse(key, sizeof key);
    return plain;
}

}  // namespace bz::server
