/*
 * Pins the MD5, AES and Base64 helpers to fixed texts, so a change of output format shows up here.
 * AES works on top of Base64: Encrypt returns Base64 text, and Decrypt takes that text back or
 * throws std::invalid_argument. The helpers are static calls, and the tests share only the AES
 * key.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "persistence/store/AESEncryptor.h"
#include "persistence/store/Base64Encryptor.h"
#include "persistence/store/MD5Encryptor.h"

namespace bz {
namespace {

constexpr const char* kKey = "abcdefghijklmnopqrstuvwxyz012345";

TEST(MD5Encryptor, IsUpperCaseHexOfTheUtf8Bytes) {
    EXPECT_EQ(MD5Encryptor::Encrypt("LevelUpDataCollection"), "EA2DF423C1838435A85513098B353D21");
    EXPECT_EQ(MD5Encryptor::Encrypt(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_TRUE(
        MD5Encryptor::IsMD5Hash("LevelUpDataCollection", "EA2DF423C1838435A85513098B353D21"));
    // Compared exactly: lower case is another text.
    EXPECT_FALSE(
        MD5Encryptor::IsMD5Hash("LevelUpDataCollection", "ea2df423c1838435a85513098b353d21"));
}

TEST(AESEncryptor, MatchesTheStandardCipherAndRoundTrips) {
    // openssl enc -aes-256-ecb -base64 of the same bytes and key.
    EXPECT_EQ(AESEncryptor::Encrypt("{\"a\":1}", kKey), "N/F+0j66IIZCpjD+S+FMlQ==");
    // Padding adds at least one byte, so 0 plain bytes become one 16-byte block (24 Base64
    // characters) and 16 become two blocks (44 characters).
    for (std::string plain : {std::string(), std::string(16, 'x'), std::string("Zoo 🦒 ünï"),
                              std::string(1000, 'q')}) {
        std::string cipher = AESEncryptor::Encrypt(plain, kKey);
        EXPECT_EQ(cipher.size() % 4, 0u);
        EXPECT_EQ(AESEncryptor::Decrypt(cipher, kKey), plain);
    }
}

TEST(AESEncryptor, RefusesWhatItCannotDecrypt) {
    std::string cipher = AESEncryptor::Encrypt("{\"Gems\":5}", kKey);
    EXPECT_THROW(AESEncryptor::Decrypt(cipher, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"),
                 std::invalid_argument);  // wrong password: padding check fails
    EXPECT_THROW(AESEncryptor::Decrypt("not base64!", kKey), std::invalid_argument);
    EXPECT_THROW(AESEncryptor::Decrypt("QUJD", kKey), std::invalid_argument);  // 3 bytes
    // Even an empty plain text encrypts to one block, so an empty cipher text is refused instead
    // of read as "".
    EXPECT_THROW(AESEncryptor::Decrypt("", kKey), std::invalid_argument);
    EXPECT_THROW(AESEncryptor::Encrypt("x", "short"), std::invalid_argument);
}

TEST(Base64Encryptor, StandardAlphabetWithPaddingStrictOnInput) {
    EXPECT_EQ(Base64Encryptor::Encrypt(""), "");
    EXPECT_EQ(Base64Encryptor::Encrypt("f"), "Zg==");
    EXPECT_EQ(Base64Encryptor::Encrypt("fo"), "Zm8=");
    EXPECT_EQ(Base64Encryptor::Encrypt("foo"), "Zm9v");
    // The bits 111110 111111 1111(00) give 62, 63 and 60, which covers both symbols of the
    // alphabet that are not letters or digits.
    EXPECT_EQ(Base64Encryptor::Encrypt("\xfb\xff"), "+/8=");
    for (const char* good : {"", "Zg==", "Zm8=", "Zm9v", "+/8="}) {
        EXPECT_EQ(Base64Encryptor::Encrypt(Base64Encryptor::Descrypt(good)), good);
    }
    // In order: wrong length, data after the padding, too much padding, a line break, the URL
    // alphabet, a space, and padding in front.
    for (const char* bad : {"Zg=", "Zg=a", "Z===", "Zm9v\n", "-_8=", "Zm 9", "=Zm9"}) {
        EXPECT_THROW(Base64Encryptor::Descrypt(bad), std::invalid_argument) << bad;
    }
}

}  // namespace
}  // namespace bz
