/*
 * Checks the JSON parser that bounds depth and size: what it refuses, that it builds the same tree
 * as the plain nlohmann parse, and that it copes with a very wide object.
 */
#include <gtest/gtest.h>

#include <string>

#include "numbers/JsonLimits.h"

namespace bz {
namespace {

TEST(JsonLimits, RefusesTooDeepTooLargeAndNotJson) {
    // The default depth limit is inclusive: 64 nested arrays pass and 65 fail.
    const std::string deep64 = std::string(64, '[') + std::string(64, ']');
    const std::string deep65 = std::string(65, '[') + std::string(65, ']');
    EXPECT_NO_THROW(ParseJsonLimited(deep64));
    EXPECT_THROW(ParseJsonLimited(deep65), JsonLimitError);
    EXPECT_THROW(ParseOrderedJsonLimited(deep65), JsonLimitError);
    // The last argument limits the text length; 18 bytes exceed 10.
    EXPECT_THROW(ParseJsonLimited(R"({"a":"0123456789"})", 64, 10), JsonLimitError);
    for (const char* bad : {"", "{", "{\"a\":1}x", "[1,]", "\"\xff\""}) {
        EXPECT_THROW(ParseJsonLimited(bad), JsonLimitError) << bad;
    }
}

TEST(JsonLimits, SameTreeAsThePlainParse) {
    const std::string text =
        R"({"b":[1,2.5,"x",null,true,{"c":{}}],"a":-3,"b2":18446744073709551615})";
    EXPECT_EQ(ParseJsonLimited(text), nlohmann::json::parse(text));
    EXPECT_EQ(ParseOrderedJsonLimited(text), nlohmann::ordered_json::parse(text));
    // A repeated name keeps its first place and its last value.
    const nlohmann::ordered_json dup = ParseOrderedJsonLimited(R"({"x":1,"y":2,"x":3})");
    EXPECT_EQ(dup.dump(), R"({"x":3,"y":2})");
}

// ordered_json finds names by linear search, so a lookup per inserted member would cost about five
// billion comparisons here.
TEST(JsonLimits, ManyMembersInOneObject) {
    std::string text = "{";
    for (int i = 0; i < 100000; ++i) {
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    }
    text += "}";
    const nlohmann::ordered_json doc = ParseOrderedJsonLimited(text);
    ASSERT_EQ(doc.size(), 100000u);
    EXPECT_EQ(doc.begin().key(), "k0");
    EXPECT_EQ(doc["k99999"], 99999);
}

}  // namespace
}  // namespace bz
