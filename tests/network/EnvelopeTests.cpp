/*
 * Checks how an encrypted login answer is opened, from the cipher up to the stored session token.
 * The AESUtils tests compare key derivation and decryption with OpenSSL and fix the argument
 * checks. The EnvelopeTest cases then build JSON with encrypted "data" and "meta" members and hand
 * it to GameConfigHelper, which decrypts both, takes the token from meta and the user from data.
 * An envelope that fails at one of these stages must leave the stored user as it was.
 */
#include <openssl/evp.h>

#include <fstream>
#include <sstream>

#include "NetworkFixture.h"
#include "network/AESUtils.h"
#include "network/GameConfigHelper.h"
#include "network/ServerDataManager.h"
#include "persistence/store/Base64Encryptor.h"
#include "persistence/state/CommonDataCollection.h"

namespace bz::test {
namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string rather than an error, so the caller has to check for that.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(BZ_NETWORK_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Bytes B(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

TEST(AESUtils, DecryptsTextOfTheOpensslCommandLine) {
    // printf '%s' '{"session_token":…}' | openssl enc -aes-256-cbc -md md5 -salt -base64 -A
    //   -pass pass:'correct horse battery'
    const std::string text = ReadFixture("openssl_md5_salted.b64");
    ASSERT_FALSE(text.empty());
    // The letters outside ASCII are written as UTF-8 bytes. The literal is split before the final
    // "e" because a hex escape takes in every hex digit that follows, and \x9Fe would be read as
    // one oversized character.
    EXPECT_EQ(AESUtils::DecryptDataFromNet(text, "correct horse battery"),
              "{\"session_token\":\"tok-from-openssl\",\"note\":\"Gr\xC3\xBC\xC3\x9F"
              "e\"}");
    // The passphrase differs in the case of its last letter. The cipher text is fixed, so the
    // wrong key gives the same failure on every run.
    EXPECT_THROW(AESUtils::DecryptDataFromNet(text, "correct horse batterY"), DecryptionError);
}

TEST(AESUtils, MarkerBytesAreIgnored) {
    std::string raw = Base64Encryptor::Descrypt(EncryptForNet("hello", "pw"));
    // The decoded text starts with an eight-byte marker, followed by the salt. Replacing bytes 0
    // to 7 leaves the salt and cipher text intact, so the same key is derived and decryption must
    // still succeed.
    raw.replace(0, 8, "XXXXXXXX");
    EXPECT_EQ(AESUtils::DecryptDataFromNet(Base64Encryptor::Encrypt(raw), "pw"), "hello");
}

TEST(AESUtils, DeriveKeyAndIVMatchesOpenssl) {
    const Bytes pass = B("passphrase");
    const Bytes salt = B("12345678");
    // Key and IV need 32 + 16 = 48 bytes and an MD5 digest has 16, so three chained digests are
    // used: two for the key and one for the IV. A count of 3 hashes each digest two more times,
    // which a count of 1 would not exercise.
    for (int count : {1, 3}) {
        for (bool salted : {true, false}) {
            Bytes key;
            Bytes iv;
            AESUtils::DeriveKeyAndIV(pass, salted ? std::optional<Bytes>(salt) : std::nullopt,
                                     count, key, iv);
            unsigned char k[32];
            unsigned char v[16];
            // OpenSSL takes a null salt as no salt, matching the empty optional above. It returns
            // the key length, 32 for AES-256, and 0 on failure.
            ASSERT_EQ(EVP_BytesToKey(EVP_aes_256_cbc(), EVP_md5(), salted ? salt.data() : nullptr,
                                     pass.data(), static_cast<int>(pass.size()), count, k, v),
                      32);
            EXPECT_EQ(key, Bytes(k, k + 32)) << count << salted;
            EXPECT_EQ(iv, Bytes(v, v + 16)) << count << salted;
        }
    }
}

TEST(AESUtils, ExplicitKeyOperationsRoundTripForEveryKeyLength) {
    const std::string iv = Base64Encryptor::Encrypt("0123456789abcdef");
    // Keys of 16, 24 and 32 characters stand for AES-128, AES-192 and AES-256. In this overload
    // the key is plain text while the IV is Base64.
    for (const char* key :
         {"0123456789abcdef", "0123456789abcdef01234567", "0123456789abcdef0123456789abcdef"}) {
        const std::string cipher = AESUtils::AESEncrtyptToStr("plain \xE2\x9C\x93", key, iv);
        EXPECT_EQ(AESUtils::AESDecryptToStr(cipher, key, iv), "plain \xE2\x9C\x93") << key;
    }
    const Bytes key = B("0123456789abcdef0123456789abcdef");
    const Bytes ivb = B("0123456789abcdef");
    // The byte overload takes the IV raw. EncrtyptToStr returns Base64 but DecryptToStr expects
    // cipher bytes, hence the decoding in between.
    const DecryptionResultEntity r = AESUtils::DecryptToStr(
        B(Base64Encryptor::Descrypt(AESUtils::EncrtyptToStr("abc", key, ivb))), key, ivb);
    EXPECT_EQ(r.ResultOfString, "abc");
    EXPECT_EQ(r.ResultOfByteArray, B("abc"));
}

TEST(AESUtils, ArgumentChecksInOrder) {
    const std::string iv = Base64Encryptor::Encrypt("0123456789abcdef");
    const Bytes key = B("0123456789abcdef");
    const Bytes none;
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    // Where several arguments are empty, the message tells which check ran first: text, then key,
    // then IV. "k" is no valid AES key length, yet the empty IV is what gets reported, so the
    // checks for empty arguments come before the key is used.
    const std::vector<Case> cases = {
        {[&] { AESUtils::AESEncrtyptToStr("", "", ""); }, "plainText can not be null"},
        {[&] { AESUtils::AESEncrtyptToStr("p", "", ""); }, "keyStr can not be null"},
        {[&] { AESUtils::AESEncrtyptToStr("p", "k", ""); }, "IVStr can not be null"},
        {[&] { AESUtils::AESEncrtyptToStr("", none, none); }, "plainText can not be null"},
        {[&] { AESUtils::AESEncrtyptToStr("p", none, none); }, "key can not be null"},
        {[&] { AESUtils::AESEncrtyptToStr("p", key, none); }, "iv can not be null"},
        {[&] { AESUtils::AESDecryptToStr("", "k", iv); }, "cipherText"},
        {[&] { AESUtils::AESDecryptToStr("c", "", iv); }, "key can not be null"},
        {[&] { AESUtils::AESDecryptToStr("c", "k", ""); }, "iv can not be null"},
        {[&] { AESUtils::AESDecryptToStr("", key, key); }, "cipherText"},
        {[&] { AESUtils::AESDecryptToStr("c", none, key); }, "key can not be null"},
        {[&] { AESUtils::AESDecryptToStr("c", key, none); }, "iv can not be null"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        try {
            cases[i].call();
            ADD_FAILURE() << "case " << i << " did not throw";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), cases[i].message) << "case " << i;
        }
    }
    // The loop above catches the same call as std::invalid_argument; here its more specific type
    // is required as well.
    EXPECT_THROW(AESUtils::AESDecryptToStr("", "k", iv), ArgumentNullError);
}

class EnvelopeTest : public NetworkTest {};

TEST_F(EnvelopeTest, MetaWithSurroundingBlanksStillGivesTheToken) {
    const nlohmann::json envelope{
        {"data", EncryptForNet(R"({"user":null})", kPassphrase)},
        {"meta", EncryptForNet(" \n{\"session_token\":\"abc\"}\r\n", kPassphrase)}};
    // The user is null here, yet the token is stored and the data text comes back unchanged.
    EXPECT_EQ(GameConfigHelper::Instance().DecodeResponse(envelope.dump()), R"({"user":null})");
    EXPECT_EQ(CommonDataCollection::SessionToken(), "abc");
}

// Every envelope that cannot be opened is refused with one error, and nothing is stored.
TEST_F(EnvelopeTest, UnreadableEnvelopesAreRefusedAndStoreNothing) {
    // The good halves are paired with a bad partner, so a refusal can be put down to the other
    // member.
    const std::string goodMeta = EncryptForNet(R"({"session_token":"t"})", kPassphrase);
    const std::string goodData = EncryptForNet(LoginDocument("u1").dump(), kPassphrase);
    auto env = [](const nlohmann::json& data, const nlohmann::json& meta) {
        return nlohmann::json{{"data", data}, {"meta", meta}}.dump();
    };
    // "Salted__1234" has 12 bytes, short of the 16 that marker and salt take.
    // "Salted__12345678abcdefgh" has 24, which leaves 8 bytes of cipher text where AES needs
    // multiples of 16. The deep nesting is balanced, so it must end in the same error as the
    // others and not in an exhausted stack.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not JSON", "<html>502 Bad Gateway</html>"},
        {"empty", ""},
        {"JSON array", "[1,2]"},
        {"members missing", "{}"},
        {"member not text", env(5, goodMeta)},
        {"not Base64", env(goodData, "%%%not base64%%%")},
        {"too short", env(goodData, Base64Encryptor::Encrypt("Salted__1234"))},
        {"half a block", env(goodData, Base64Encryptor::Encrypt("Salted__12345678abcdefgh"))},
        {"other passphrase", MakeEnvelope(LoginDocument("u1"), "t", "another passphrase")},
        {"meta not JSON", env(goodData, EncryptForNet("session_token=t", kPassphrase))},
        {"meta without token", env(goodData, EncryptForNet("{}", kPassphrase))},
        {"data not JSON", env(EncryptForNet("{\"user\":", kPassphrase), goodMeta)},
        {"data not an object", env(EncryptForNet("42", kPassphrase), goodMeta)},
        {"user not an object", env(EncryptForNet(R"({"user":"u1"})", kPassphrase), goodMeta)},
        {"user without uid",
         env(EncryptForNet(R"({"user":{"credits":5}})", kPassphrase), goodMeta)},
        {"deep nesting",
         env(EncryptForNet(std::string(5000, '[') + std::string(5000, ']'), kPassphrase),
             goodMeta)},
    };
    for (const auto& [name, text] : cases) {
        // Set again for each case, so that a case which overwrote the id cannot affect the next
        // one.
        CommonDataCollection::SetUserId("stored-uid");
        EXPECT_THROW(GameConfigHelper::Instance().ParseJson(text), LoginAnswerError) << name;
        EXPECT_EQ(CommonDataCollection::UserId(), "stored-uid") << name;
        EXPECT_TRUE(ServerDataManager::Instance().UserId.empty()) << name;
        EXPECT_FALSE(GameConfigHelper::Instance().IsLogin()) << name;
    }
}

}  // namespace
}  // namespace bz::test
