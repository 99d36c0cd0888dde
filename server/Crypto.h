// Random ids, hashes, signatures and the OpenSSL salted envelope of the login answer.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bz::server {

struct CryptoError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Bytes from OpenSSL's CSPRNG; throws CryptoError when it has no entropy.
std::string RandomBytes(std::size_t count);

std::string Base64Encode(std::string_view bytes);
// Throws CryptoError on text that is not Base64 (standard alphabet, padding optional).
std::string Base64Decode(std::string_view text);
// URL-safe alphabet, no padding: tokens travel in headers.
std::string Base64UrlEncode(std::string_view bytes);
std::string HexEncode(std::string_view bytes);
// Lower- or upper-case hex; false on anything else.
bool HexDecode(std::string_view hex, std::string& out);

std::string Sha256(std::string_view data);
std::string Sha256Hex(std::string_view data);
std::string HmacSha256(std::string_view key, std::string_view data);
// Equal length and content, in time that does not depend on where they differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

// EVP_BytesToKey with MD5 and one round: 32 bytes of key, 16 of IV.
void DeriveKeyAndIV(std::string_view passphrase, std::string_view salt, unsigned char key[32],
                    unsigned char iv[16]);

// "Salted__" + 8 random salt bytes + AES-256-CBC, as Base64 on one line: what
// `openssl enc -aes-256-cbc -md md5 -salt -base64 -A` writes.
std::string EnvelopeEncrypt(std::string_view plain, std::string_view passphrase);
// The same with a given salt, so tests can compare with the command line.
std::string EnvelopeEncryptWithSalt(std::string_view plain, std::string_view passphrase,
                                    std::string_view salt);
// The inverse; throws CryptoError on a bad text or the wrong passphrase.
std::string EnvelopeDecrypt(std::string_view base64, std::string_view passphrase);

}  // namespace bz::server
