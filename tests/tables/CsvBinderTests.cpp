/*
 * Checks how parsed records are turned into typed rows, using a probe model in place of a game
 * table. Text goes through CSVLoader into a table, and the binder then converts each cell by the
 * field its header names. ProbeReader adds the last step, indexing the rows by id. Ordinary tables
 * and key-value tables are both covered, along with the path, line and column that a bad cell must
 * report.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestAssets.h"
#include "numbers/BigNumber.h"
#include "tables/BaseAutoCSVReader.h"
#include "tables/CSVLoader.h"
#include "tables/CsvBinder.h"

namespace bz {

// A record with one field of every kind the game's tables use.
struct ProbeModel {
    int32_t id = 0;
    std::string name;
    float ratio = 0.0f;
    int64_t big_int = 0;
    std::vector<int32_t> ids;
    std::vector<std::string> names;
    BigNumber coins;
    // The default is not zero, so a test can tell a field that was left alone from one that was
    // cleared.
    int32_t untouched = 42;
};

// Ties each column name to its field. A header that is not listed here is skipped, as extra_column
// is below, and a listed name with no column in the file leaves its field at the default.
template <>
struct CsvFields<ProbeModel> {
    using M = ProbeModel;
    static constexpr std::array columns{
        CsvField<&M::id>("id"),       CsvField<&M::name>("name"),
        CsvField<&M::ratio>("ratio"), CsvField<&M::big_int>("big_int"),
        CsvField<&M::ids>("ids"),     CsvField<&M::names>("names"),
        CsvField<&M::coins>("coins"), CsvField<&M::untouched>("untouched"),
    };
};

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ProbeReader final : public BaseAutoCSVReader<ProbeModel> {
public:
    explicit ProbeReader(std::string_view path)
        : List(RealLoadConfig(path)), Dic(IndexBy(List, &ProbeModel::id)) {}
    // Must stay declared before Dic: members are initialised in declaration order, and Dic is
    // built by reading List.
    std::vector<ProbeModel> List;
    RowDict<int32_t, ProbeModel> Dic;
};

std::vector<ProbeModel> Bind(std::string text) {
    return BindRecords<ProbeModel>(CSVLoader::LoadCSV(TextAsset{"mem/probe.csv", std::move(text)}));
}

TEST(CsvBinder, ConvertsEveryCellByHeaderName) {
    // The columns are in a different order from the fields, so matching by position would fail.
    // big_int holds 9000000000, which does not fit in 32 bits. In a plain text cell "<comma>"
    // becomes a real comma, and "#" separates the pieces of a list.
    const auto rows = Bind(
        "name,id,ratio,big_int,ids,names,coins,extra_column\n"
        "desc\n"
        "a<comma>b,7,0.25,9000000000,1#2#3,x#y<comma>z,2.5#2,ignored\n"
        "plain,8,1,0,,,2.5M,\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 7);
    EXPECT_EQ(rows[0].name, "a,b");
    EXPECT_FLOAT_EQ(rows[0].ratio, 0.25f);
    EXPECT_EQ(rows[0].big_int, 9'000'000'000);
    EXPECT_THAT(rows[0].ids, ElementsAre(1, 2, 3));
    EXPECT_THAT(rows[0].names, ElementsAre("x", "y<comma>z"));  // list pieces stay as written
    EXPECT_EQ(rows[0].untouched, 42);                           // no column: default kept
    // An empty list cell gives an empty list, not a list with one empty piece; an empty number
    // cell is an error instead.
    EXPECT_TRUE(rows[1].ids.empty());
    EXPECT_TRUE(rows[1].names.empty());
    EXPECT_EQ(rows[0].coins.CompareTo(rows[1].coins), 0);  // 2.5#2 and 2.5M are the same
    EXPECT_EQ(rows[1].coins.ToString(), "2.5M");
}

// ID and Name match no field, so the 5 and the n are dropped and only the 6 under id is bound.
TEST(CsvBinder, ColumnsAreMatchedCaseSensitively) {
    const auto rows = Bind("ID,Name,id\n-\n5,n,6\n");
    EXPECT_EQ(rows[0].id, 6);
    EXPECT_EQ(rows[0].name, "");
}

// Three rows with ids 1, 2 and 1 give three list entries but two keys, and key 1 holds the row
// named "second".
TEST(CsvBinder, LaterDuplicateKeyWinsInTheDictionaryAndBothStayInTheList) {
    TempAssets assets;
    assets.Write("CSV/probe", "id,name\n-\n1,first\n2,other\n1,second\n");
    const ProbeReader reader("CSV/probe");
    ASSERT_EQ(reader.List.size(), 3u);
    EXPECT_EQ(reader.List[0].name, "first");
    ASSERT_EQ(reader.Dic.size(), 2u);
    EXPECT_EQ(reader.Dic.at(1).name, "second");
}

// A designer reorders the upgrade list by reordering the file's rows, not its ids.
TEST(CsvBinder, TheDictionaryKeepsTheFilesRowOrder) {
    TempAssets assets;
    assets.Write("CSV/probe", "id,name\n-\n30,c\n10,a\n20,b\n10,a2\n");
    const ProbeReader reader("CSV/probe");
    std::vector<int32_t> ids;
    for (const auto& [id, row] : reader.Dic) {
        ids.push_back(id);
    }
    // The order is neither sorted nor that of the last write: the second row for 10 replaces the
    // value, a2 for a, but the key keeps its place between 30 and 20.
    EXPECT_THAT(ids, ElementsAre(30, 10, 20));
    EXPECT_EQ(reader.Dic.find(10)->second.name, "a2");
    EXPECT_EQ(reader.Dic.find(99), reader.Dic.end());
    EXPECT_THROW(reader.Dic.at(99), std::out_of_range);
}

struct BadCellCase {
    const char* fixture;
    std::size_t line;
    const char* column;
};

TEST(CsvBinder, BadCellFailsWithAssetPathLineAndColumn) {
    // Points asset lookup at the fixtures folder while it is in scope, so it has to exist before
    // any reader is built.
    const ScopedAssetsRoot root(BZ_TABLES_FIXTURES);
    const BadCellCase cases[] = {
        {"CSV/bad_float", 4, "ratio"},  // text in a number column
        {"CSV/empty_int", 4, "id"},     // an empty number cell
    };
    for (const BadCellCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        try {
            ProbeReader reader(c.fixture);
            ADD_FAILURE() << "no error";
        } catch (const CsvError& e) {
            EXPECT_EQ(e.GetKind(), CsvError::Kind::BadCell);
            // The error carries the full resolved path, while the case holds only the short name
            // without the extension.
            EXPECT_EQ(e.AssetPath(), CSVLoader::ResolveAsset(c.fixture).string());
            EXPECT_EQ(e.Line(), c.line);
            EXPECT_THAT(e.what(),
                        HasSubstr(std::string(c.fixture) + ".csv:" + std::to_string(c.line)));
            EXPECT_THAT(e.what(), HasSubstr(c.column));
        }
    }
}

TEST(CsvBinder, ShortLineInAFixtureFailsWithItsLine) {
    const ScopedAssetsRoot root(BZ_TABLES_FIXTURES);
    // The second fixture reaches the same error through a blank line, which has too few cells once
    // it survives as a row.
    const std::pair<const char*, std::size_t> cases[] = {{"CSV/short_line", 4},
                                                         {"CSV/blank_line_crlf", 4}};
    for (const auto& [fixture, line] : cases) {
        SCOPED_TRACE(fixture);
        try {
            ProbeReader reader(fixture);
            ADD_FAILURE() << "no error";
        } catch (const CsvError& e) {
            EXPECT_EQ(e.GetKind(), CsvError::Kind::ShortLine);
            EXPECT_EQ(e.Line(), line);
            EXPECT_THAT(e.what(), HasSubstr(std::string(fixture) + ".csv:" + std::to_string(line)));
        }
    }
}

// Here each row names a field in one column and gives its value in another. Rows apply from top to
// bottom, so id becomes 3 and then 9. A name without a field is skipped before its value is
// converted, so zzz does no harm, and the note column is not used.
TEST(CsvBinder, KeyValueTableFillsOneRecord) {
    const CSVTable table =
        CSVLoader::LoadCSV(TextAsset{"mem/base.csv",
                                     "config_name,config_value,note\n-\n"
                                     "id,3,first\n"
                                     "not_a_field,zzz,skipped without converting\n"
                                     "ids,4#5,\n"
                                     "id,9,later row wins\n"});
    const ProbeModel record = BindKeyValue<ProbeModel>(table, "config_name", "config_value");
    EXPECT_EQ(record.id, 9);
    EXPECT_THAT(record.ids, ElementsAre(4, 5));
    EXPECT_EQ(record.ratio, 0.0f);  // no row: default
    EXPECT_EQ(record.untouched, 42);
}

TEST(CsvBinder, KeyValueBadValueNamesTheLine) {
    const ScopedAssetsRoot root(BZ_TABLES_FIXTURES);
    try {
        BaseAutoCSVReader<ProbeModel>::RealLoadNative("CSV/bad_setting", "config_name",
                                                      "config_value");
        ADD_FAILURE() << "no error";
    } catch (const CsvError& e) {
        EXPECT_EQ(e.GetKind(), CsvError::Kind::BadCell);
        EXPECT_EQ(e.Line(), 4u);
        EXPECT_THAT(e.what(), HasSubstr("bad_setting.csv:4"));
        // The message has to name the setting, since every value sits in the same column and that
        // column's name would not tell which one is bad.
        EXPECT_THAT(e.what(), HasSubstr("ratio"));
    }
}

}  // namespace
}  // namespace bz
