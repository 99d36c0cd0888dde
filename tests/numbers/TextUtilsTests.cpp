/*
 * Checks the small text helpers: colours, language codes, JSON indentation, text files, path
 * joining, enum names and iteration. The file tests share a fixture that gives each one its own
 * directory; the others call static functions directly on literal input. Many cases pin how a
 * failure is reported, since some helpers throw and others return an empty optional or a fallback.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "numbers/CEnumUtils.h"
#include "numbers/CPrettyJSON.h"
#include "numbers/CTxtManager.h"
#include "numbers/Extensions.h"
#include "numbers/LanguageUtils.h"
#include "numbers/NodeExt.h"
#include "numbers/NumberErrors.h"
#include "support/TestSupport.h"

namespace bz::testing_enums {
enum class Fruit { Apple, Pear, Plum };
}  // namespace bz::testing_enums

BZ_ENUM_NAMES(bz::testing_enums::Fruit, {bz::testing_enums::Fruit::Apple, "Apple"},
              {bz::testing_enums::Fruit::Pear, "Pear"}, {bz::testing_enums::Fruit::Plum, "Plum"});

namespace bz {

using testing_enums::Fruit;
namespace fs = std::filesystem;

// Six hex digits mean opaque, eight carry alpha last, and one leading # is optional. Each pair is
// divided by 255, so 24 becomes 36/255.
TEST(NodeExt, ToColor) {
    const Color red{1.0f, 36.0f / 255.0f, 0.0f, 1.0f};
    EXPECT_EQ(NodeExt::ToColor("FF2400"), red);
    EXPECT_EQ(NodeExt::ToColor("#FF2400"), red);
    EXPECT_EQ(NodeExt::ToColor("ff2400FF"), red);
    EXPECT_EQ(NodeExt::ToColor("#00000080"), (Color{0, 0, 0, 128.0f / 255.0f}));
    for (const char* bad : {"", "#", "GG0000", "FF240", "FF24000", "FF2400FF00", "##FF2400"}) {
        EXPECT_THROW(NodeExt::ToColor(bad), FormatError) << bad;
    }
}

// The table keeps the older codes IW and IN for Hebrew and Indonesian, and a language with no code
// of its own answers EN, as Unknown does.
TEST(LanguageUtils, CodesOfTheTable) {
    using enum SystemLanguage;
    struct Case {
        SystemLanguage language;
        const char* code;
    };
    for (const Case& c : {Case{Belarusian, "BY"}, Case{Hebrew, "IW"}, Case{Indonesian, "IN"},
                          Case{Chinese, "ZH"}, Case{SerboCroatian, "SH"}, Case{Vietnamese, "VI"},
                          Case{Greek, "EL"}, Case{Hungarian, "EN"}, Case{ChineseSimplified, "EN"},
                          Case{ChineseTraditional, "EN"}, Case{Unknown, "EN"}}) {
        EXPECT_EQ(LanguageUtils::Get2LetterISOCodeFromSystemLanguage(c.language), c.code);
    }
}

// Region and encoding are ignored for most languages, but for Chinese the region or script selects
// the variant.
TEST(LanguageUtils, FromLocaleName) {
    using enum SystemLanguage;
    EXPECT_EQ(LanguageUtils::FromLocaleName("de_DE.UTF-8"), German);
    EXPECT_EQ(LanguageUtils::FromLocaleName("pt-BR"), Portuguese);
    EXPECT_EQ(LanguageUtils::FromLocaleName("zh_TW"), ChineseTraditional);
    EXPECT_EQ(LanguageUtils::FromLocaleName("zh-Hans-CN"), ChineseSimplified);
    EXPECT_EQ(LanguageUtils::FromLocaleName("zh"), Chinese);
    EXPECT_EQ(LanguageUtils::FromLocaleName("nb_NO"), Norwegian);
    EXPECT_EQ(LanguageUtils::FromLocaleName("C"), Unknown);
    EXPECT_EQ(LanguageUtils::FromLocaleName(""), Unknown);
}

TEST(CPrettyJSON, IndentsObjectsAndArrays) {
    EXPECT_EQ(CPrettyJSON::FormatJson(R"({"a":[1,2]})"),
              "{\n    \"a\": [\n        1,\n        2\n    ]\n}");
}

TEST(CPrettyJSON, LeavesStringsAlone) {
    // Escaped quotes stay inside the string; an escaped backslash before a quote ends it.
    EXPECT_EQ(CPrettyJSON::FormatJson(R"({"k":"a,{\":"})"), "{\n    \"k\": \"a,{\\\":\"\n}");
    // The raw text holds two backslashes, so the quote after them closes the string. Looking only
    // one character back would treat it as escaped and swallow the rest.
    EXPECT_EQ(CPrettyJSON::FormatJson(R"(["\\",1])"), "[\n    \"\\\\\",\n    1\n]");
    EXPECT_EQ(CPrettyJSON::FormatJson(""), "");
    // Unbalanced closers do not indent past the margin.
    EXPECT_EQ(CPrettyJSON::FormatJson("]]"), "\n]\n]");
}

// Gives each test a fresh directory and removes it afterwards, even when an expectation failed.
class CTxtManagerTest : public ::testing::Test {
protected:
    void SetUp() override { dir = test::FreshTestDir("txt"); }
    void TearDown() override { fs::remove_all(dir); }
    // Binary mode keeps carriage returns as given, and the temporary stream closes at the end of
    // the statement, so the bytes are on disk before the next read.
    void Raw(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    fs::path dir;
};

// CRLF and lone CR become one newline, a missing final newline is added, and a byte order mark is
// dropped. An empty file stays empty.
TEST_F(CTxtManagerTest, ReadEndsEveryLineWithNewline) {
    struct Case {
        const char* bytes;
        const char* text;
    };
    for (const Case& c :
         {Case{"", ""}, Case{"a", "a\n"}, Case{"a\n", "a\n"}, Case{"a\r\nb", "a\nb\n"},
          Case{"a\rb\n\n", "a\nb\n\n"}, Case{"\xEF\xBB\xBFx", "x\n"}}) {
        Raw(dir / "f.txt", c.bytes);
        EXPECT_EQ(CTxtManager::Read(dir / "f.txt"), c.text) << c.bytes;
    }
}

// An absent file is an ordinary answer here, and a directory counts as unreadable too. Malformed
// JSON in a readable file throws instead.
TEST_F(CTxtManagerTest, ReadFailuresGiveNone) {
    EXPECT_EQ(CTxtManager::Read(dir / "missing.txt"), std::nullopt);
    EXPECT_EQ(CTxtManager::Read(dir), std::nullopt);
    EXPECT_EQ(CTxtManager::LoadJson(dir / "missing.json"), std::nullopt);
}

TEST_F(CTxtManagerTest, WriteReplacesTheWholeFile) {
    const fs::path p = dir / "out.json";
    CTxtManager::Write(p, "{\"a\": [1, 2, 3]}");
    CTxtManager::Write(p, "{\"a\":1}");
    EXPECT_EQ(CTxtManager::Read(p), "{\"a\":1}\n");
    EXPECT_EQ(CTxtManager::LoadJson(p), nlohmann::json({{"a", 1}}));
    // The second text is shorter, so leftovers of the first would show in the read above; the
    // count proves no temporary file remains beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    EXPECT_THROW(CTxtManager::Write(dir / "no" / "such" / "dir.txt", "x"), fs::filesystem_error);
    Raw(dir / "bad.json", "{nope");
    EXPECT_THROW(CTxtManager::LoadJson(dir / "bad.json"), nlohmann::json::parse_error);
}

// Dots are resolved on the path text, so nothing needs to exist on disk. The result must lie below
// the root: the root itself is refused, and so is an absolute path, which would replace the root
// when joined.
TEST(CTxtManager, SafeJoinKeepsPathsInsideTheRoot) {
    const fs::path root = "/data/levels";
    EXPECT_EQ(CTxtManager::SafeJoin(root, "level_3.json"), root / "level_3.json");
    EXPECT_EQ(CTxtManager::SafeJoin(root, "a/../b.json"), root / "b.json");
    for (const char* bad : {"", "../secret", "a/../../b", "/etc/passwd", ".", "a/.."}) {
        EXPECT_EQ(CTxtManager::SafeJoin(root, bad), std::nullopt) << bad;
    }
    // The explicit length keeps the zero byte; a plain literal would end after the a.
    EXPECT_EQ(CTxtManager::SafeJoin(root, std::string_view("a\0b", 3)), std::nullopt);
}

// Parse ignores case and throws on an unknown name unless given a fallback. TryParse wants the
// exact case and writes the fallback to its output on failure, overwriting the earlier value.
TEST(CEnumUtils, NamesAndValues) {
    using Fruits = CEnumUtils<Fruit>;
    EXPECT_EQ(Fruits::GetLength(), 3);
    EXPECT_EQ(Fruits::GetValues(), (std::vector<Fruit>{Fruit::Apple, Fruit::Pear, Fruit::Plum}));
    EXPECT_EQ(Fruits::Parse("pEAR"), Fruit::Pear);
    EXPECT_THROW(Fruits::Parse("Kiwi"), std::invalid_argument);
    EXPECT_EQ(Fruits::GetName(Fruit::Plum), "Plum");

    Fruit out = Fruit::Pear;
    EXPECT_TRUE(Fruits::TryParse("Plum", out, Fruit::Apple));
    EXPECT_EQ(out, Fruit::Plum);
    EXPECT_FALSE(Fruits::TryParse("plum", out, Fruit::Apple));  // exact names only
    EXPECT_EQ(out, Fruit::Apple);

    EXPECT_EQ(Fruits::Parse("", Fruit::Pear), Fruit::Pear);
    EXPECT_EQ(Fruits::Parse("Kiwi", Fruit::Pear), Fruit::Pear);
    EXPECT_EQ(Fruits::Parse("Plum", Fruit::Pear), Fruit::Plum);
}

// The container may be a temporary, and a callback taking a reference can change the elements in
// place.
TEST(Extensions, ForEachVisitsInOrder) {
    std::vector<int> seen;
    Extensions::ForEach(std::vector<int>{3, 1, 2}, [&](int v) { seen.push_back(v); });
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 2}));
    std::vector<int> values{1, 2};
    Extensions::ForEach(values, [](int& v) { v *= 10; });
    EXPECT_EQ(values, (std::vector<int>{10, 20}));
}

}  // namespace bz
