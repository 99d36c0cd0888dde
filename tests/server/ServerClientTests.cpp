// The game's own envelope code opens what the server sends; built when the network client is.
#include <gtest/gtest.h>

#include "ServerTestSupport.h"
#include "network/AESUtils.h"

namespace bz::server::test {
namespace {

using nlohmann::json;

TEST(ServerAndClient, TheGamesAesUtilsOpensTheLoginEnvelope) {
    TempDir dir;
    LocalServer server(FreshStore("sqlite", dir));
    auto r = server.Client().Post(
        "/kv_auth/auth_user", R"({"uid":null,"android_id":"client-check"})", "application/json");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    json env = json::parse(r->body);
    json meta =
        json::parse(bz::AESUtils::DecryptDataFromNet(env["meta"].get<std::string>(), kPassphrase));
    EXPECT_EQ(meta["session_token"].get<std::string>().size(), 43u);
    json data =
        json::parse(bz::AESUtils::DecryptDataFromNet(env["data"].get<std::string>(), kPassphrase));
    EXPECT_EQ(data["user"]["uid"].get<std::string>().size(), 32u);
    EXPECT_TRUE(data["timestamp_milli"].is_number_integer());
}

}  // namespace
}  // namespace bz::server::test
