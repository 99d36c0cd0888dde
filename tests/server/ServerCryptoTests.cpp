// The login envelope against the OpenSSL command line, and the encodings under it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "ServerTestSupport.h"
#include "server/Crypto.h"

namespace bz::server::test {
namespace {

TEST(ServerCrypto, EnvelopeOpensWithTheOpenSslCommandLine) {
    TempDir dir;
    for (std::string plain :
         {std::string(R"({"session_token":"abc"})"), std::string(1, 'x'), std::string(16, 'y'),
          std::string("{\"name\":\"Zoé 🎈\"}"), std::string(5000, 'z')}) {
        std::string text = EnvelopeEncrypt(plain, "pass phrase ü");
        EXPECT_EQ(text.find('\n'), std::string::npos);
        EXPECT_EQ(Base64Decode(text).substr(0, 8), "Salted__");
        WriteFile(dir.File("member"), text);
        std::string opened =
            Shell("openssl enc -d -aes-256-cbc -md md5 -base64 -A -pass 'pass:pass phrase ü' -in " +
                  dir.File("member") + " 2>/dev/null");
        EXPECT_EQ(opened, plain);
    }
}

TEST(ServerCrypto, CommandLineTextOpensHereAndSaltsAreFresh) {
    TempDir dir;
    WriteFile(dir.File("plain"), R"({"user":{"uid":"u1"}})");
    std::string made =
        Shell("openssl enc -aes-256-cbc -md md5 -salt -base64 -A -pass pass:k3y -in " +
              dir.File("plain") + " 2>/dev/null");
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(EnvelopeDecrypt(made, "k3y"), R"({"user":{"uid":"u1"}})");
    // A wrong passphrase mostly breaks the padding; about one time in 256 the padding still
    // looks right and only the text is garbage.
    try {
        EXPECT_NE(EnvelopeDecrypt(made, "other"), R"({"user":{"uid":"u1"}})");
    } catch (const CryptoError&) {
    }

    std::string a = EnvelopeEncrypt("same", "k"), b = EnvelopeEncrypt("same", "k");
    EXPECT_NE(Base64Decode(a).substr(8, 8), Base64Decode(b).substr(8, 8));
    // The same salt gives the command line's exact cipher bytes (with -S it leaves out the header).
    std::string salt = "\x01\x02\x03\x04\x05\x06\x07\x08";
    std::string fixed = Shell(
        "printf same | openssl enc -aes-256-cbc -md md5 -base64 -A -pass pass:k -S "
        "0102030405060708");
    EXPECT_EQ(Base64Decode(EnvelopeEncryptWithSalt("same", "k", salt)),
              "Salted__" + salt + Base64Decode(fixed));
}

TEST(ServerCrypto, EncodingsRoundTripAndRefuseJunk) {
    for (std::size_t n = 0; n < 7; ++n) {
        std::string bytes = RandomBytes(n);
        EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes);
        std::string back;
        ASSERT_TRUE(HexDecode(HexEncode(bytes), back));
        EXPECT_EQ(back, bytes);
    }
    EXPECT_EQ(Base64UrlEncode(RandomBytes(32)).size(), 43u);
    EXPECT_THROW(Base64Decode("ab$d"), CryptoError);
    EXPECT_THROW(Base64Decode("ab=c"), CryptoError);
    EXPECT_THROW(EnvelopeDecrypt("U2FsdGVkX18=", "k"), CryptoError);  // marker only
    std::string out;
    EXPECT_FALSE(HexDecode("abc", out));
    EXPECT_FALSE(HexDecode("zz", out));
    EXPECT_TRUE(HexDecode("ABcd", out));
    // RFC 4231 case 2.
    EXPECT_EQ(HexEncode(HmacSha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

// The game's SecretKey and the server's passphrase are one deployment value in two files.
TEST(ServerCrypto, ServerPassphraseIsTheGamesSecretKey) {
    auto game = ReadFile(std::string(BZ_SOURCE_DIR) + "/assets/Config/NetworkConfig.json");
    if (!game)
        GTEST_SKIP() << "no network configuration in this checkout";
    auto server = ReadFile(std::string(BZ_SOURCE_DIR) + "/server/config/server.json");
    ASSERT_TRUE(server);
    EXPECT_EQ(nlohmann::json::parse(*game).at("SecretKey"),
              nlohmann::json::parse(*server).at("envelope_passphrase"));
}

}  // namespace
}  // namespace bz::server::test
