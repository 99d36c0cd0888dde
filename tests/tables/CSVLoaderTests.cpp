/*
 * Checks how CSV text becomes a table: the first line gives the headers, the second is skipped,
 * and each later line is a record with one field per header. Most tests parse text held in memory;
 * two go through the assets folder to cover path lookup and unreadable files. Failures are judged
 * by the kind, path and line carried in CsvError.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestAssets.h"
#include "tables/CSVLoader.h"
#include "tables/CsvError.h"

namespace bz {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The path is only a label, so no file is needed; it comes back in the error text that the short
// line test checks.
CSVTable Parse(std::string text) {
    return CSVLoader::LoadCSV(TextAsset{"mem/test.csv", std::move(text)});
}

std::vector<std::string> Column(const CSVTable& table, const std::string& header) {
    std::vector<std::string> cells;
    for (const CSVRecord& record : table.Records()) {
        const std::string* cell = record.GetField(header);
        cells.push_back(cell != nullptr ? *cell : "<none>");
    }
    return cells;
}

TEST(CSVLoader, LineEndingsAndTrailingBreaksGiveTheSameTable) {
    const char* texts[] = {
        "id,name\nId,Name\n1,a\n2,b",
        "id,name\r\nId,Name\r\n1,a\r\n2,b\r\n",
        "id,name\nId,Name\n1,a\n2,b\n\n\n",
        "\r\nid,name\r\nId,Name\r\n1,a\r\n2,b\r\n\r\n",
        // A single blank line in a "\n" file folds away.
        "id,name\nId,Name\n1,a\n\n2,b\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const CSVTable table = Parse(text);
        EXPECT_THAT(table.Headers(), ElementsAre("id", "name"));
        EXPECT_THAT(Column(table, "id"), ElementsAre("1", "2"));
        EXPECT_THAT(Column(table, "name"), ElementsAre("a", "b"));
    }
}

// The second line has four cells under two headers and still raises no error, and the row's third
// and fourth cells leave no field behind.
TEST(CSVLoader, SecondLineIsNeverReadAndExtraCellsAreDropped) {
    const CSVTable table = Parse("id,name\nnot,read,at,all\n1,a,extra,cells\n");
    ASSERT_EQ(table.Records().size(), 1u);
    EXPECT_EQ(table.GetRecord(0).Fields().size(), 2u);
    EXPECT_EQ(table.GetRecord(0).ToString(), " [id  1 ] [name  a ]");
    EXPECT_THROW(table.GetRecord(1), std::out_of_range);
}

TEST(CSVLoader, HeaderOnlyAndEmptyTextsHaveNoRecords) {
    EXPECT_TRUE(Parse("id,name").Records().empty());
    EXPECT_TRUE(Parse("id,name\nId,Name\n").Records().empty());
    EXPECT_TRUE(Parse("").Records().empty());
}

// Both columns stay in the header list, but lookup by name stops at the first: the row 1,2,a gives
// "1" for id.
TEST(CSVLoader, FirstOfTwoEqualHeadersWins) {
    const CSVTable table = Parse("id,id,name\n-\n1,2,a\n");
    EXPECT_THAT(table.Headers(), ElementsAre("id", "id", "name"));
    EXPECT_EQ(*table.GetRecord(0).GetField("id"), "1");
    EXPECT_EQ(table.GetRecord(0).GetField("missing"), nullptr);
}

TEST(CSVLoader, CellsAreNotTrimmedOrUnquoted) {
    const CSVTable table = Parse("a,b\n-\n \"x\" , y\n");
    EXPECT_EQ(*table.GetRecord(0).GetField("a"), " \"x\" ");
    EXPECT_EQ(*table.GetRecord(0).GetField("b"), " y");
}

// The three leading bytes are the UTF-8 byte order mark. Left in place, they would become part of
// the first header and a lookup of "id" would find nothing.
TEST(CSVLoader, ByteOrderMarkDoesNotStickToTheFirstHeader) {
    const CSVTable table = Parse("\xEF\xBB\xBFid,name\n-\n1,a\n");
    EXPECT_THAT(table.Headers(), ElementsAre("id", "name"));
}

struct ShortLineCase {
    const char* text;
    std::size_t line;
};

TEST(CSVLoader, ShortLineFailsWithItsFileLine) {
    const ShortLineCase cases[] = {
        {"id,name\nId,Name\n1,a\n2\n", 4},
        {"id,name\r\nId,Name\r\n1,a\r\n\r\n2,b\r\n", 4},  // a blank line survives in CRLF
        {"id,name\n\nId,Name\n1,a\n\n\n\n2\n", 6},        // three blank lines leave one
        {"id,name\rId,Name\r1,a\r\r\r2,b\r", 5},          // old Mac line ends
    };
    for (const ShortLineCase& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            Parse(c.text);
            // Reached only if Parse did not throw; without it a missing error would pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const CsvError& e) {
            EXPECT_EQ(e.GetKind(), CsvError::Kind::ShortLine);
            EXPECT_EQ(e.AssetPath(), "mem/test.csv");
            EXPECT_EQ(e.Line(), c.line);
            EXPECT_THAT(e.what(), HasSubstr("mem/test.csv:" + std::to_string(c.line)));
        }
    }
}

TEST(CSVLoader, FindsAssetsByPathWithoutExtension) {
    TempAssets assets;
    assets.Write("CSV/pets", "id,name\n-\n1,a\n");
    EXPECT_EQ(CSVLoader::ResolveAsset("CSV/pets"), assets.Root() / "CSV/pets.csv");
    const CSVTable table = CSVLoader::LoadCSV("CSV/pets");
    EXPECT_EQ(table.AssetPath(), (assets.Root() / "CSV/pets.csv").string());
    EXPECT_THAT(Column(table, "name"), ElementsAre("a"));
}

TEST(CSVLoader, MissingOrBinaryAssetFailsWithItsPath) {
    TempAssets assets;
    try {
        CSVLoader::LoadCSV("CSV/nothing");
        ADD_FAILURE() << "no error";
    } catch (const CsvError& e) {
        EXPECT_EQ(e.GetKind(), CsvError::Kind::MissingAsset);
        EXPECT_THAT(e.what(), HasSubstr("CSV/nothing.csv"));
    }
    // The length is given because the text holds zero bytes, where construction from a plain C
    // string would stop.
    assets.Write("CSV/binary", std::string("id\n-\n\x89PNG\0\0", 12));
    try {
        CSVLoader::LoadCSV("CSV/binary");
        ADD_FAILURE() << "no error";
    } catch (const CsvError& e) {
        EXPECT_EQ(e.GetKind(), CsvError::Kind::NotText);
        EXPECT_THAT(e.what(), HasSubstr("CSV/binary.csv"));
    }
}

// Surplus values are ignored, but too few throw std::out_of_range: at this level there is no asset
// path or line to report.
TEST(CSVLoader, CreateRecordNeedsAFieldPerHeader) {
    const std::vector<std::string> headers{"a", "b"};
    EXPECT_EQ(*CSVLoader::CreateRecord(headers, {"1", "2", "3"}).GetField("b"), "2");
    EXPECT_THROW(CSVLoader::CreateRecord(headers, {"1"}), std::out_of_range);
}

}  // namespace
}  // namespace bz
