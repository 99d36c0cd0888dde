/*
 * Checks how the table manager caches: a table is read on first access, kept once it has loaded,
 * and tried again after a failure. Each test writes small CSV files into scratch assets, asks the
 * singleton for a table and looks at the rows or at the CsvError. The process is reset around
 * every test, so a table loaded by one does not reach the next.
 */
#include <gtest/gtest.h>

#include <optional>

#include "TestAssets.h"
#include "tables/AutoCsvReaderManager.h"
#include "tables/CsvError.h"

namespace bz {
namespace {

class AutoCsvReaderManagerTest : public test::ProcessTest {
protected:
    // The scratch assets are pointed at after the fresh process, which puts the root back.
    void SetUp() override {
        ProcessTest::SetUp();
        made.emplace();
    }
    void TearDown() override {
        // Reset by hand because the member would otherwise live until the fixture object is
        // destroyed, which is after the base tear-down.
        made.reset();
        ProcessTest::TearDown();
    }

    // Optional so that construction can wait for SetUp; a plain member would be built with the
    // fixture object, before the process reset.
    std::optional<TempAssets> made;
    TempAssets& assets() { return *made; }
};

const char* kQuizV1 = "quiz_id,question,options,answer\n-\n0,Q1?,a#b,1\n";
// Differs from the first version in both the text of row 0 and the number of rows, so a reload
// would show.
const char* kQuizV2 = "quiz_id,question,options,answer\n-\n0,Changed?,c#d,0\n1,Q2?,e#f,1\n";

TEST_F(AutoCsvReaderManagerTest, LoadsOnFirstAccessAndNeverReloads) {
    assets().Write("CSV/quiz", kQuizV1);
    auto& manager = AutoCsvReaderManager::Instance();
    const QuizCSVAutoModelDict& first = manager.QuizCSVAutoModelDic();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first.at(0).question, "Q1?");

    assets().Write("CSV/quiz", kQuizV2);
    const QuizCSVAutoModelDict& again = manager.QuizCSVAutoModelDic();
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(again.at(0).question, "Q1?");

    // With the file gone, a call that went back to disk would throw as it does in the next test.
    assets().Remove("CSV/quiz");
    EXPECT_NO_THROW(manager.QuizCSVAutoModelDic());
}

TEST_F(AutoCsvReaderManagerTest, FailedLoadCachesNothingAndTheNextCallRetries) {
    auto& manager = AutoCsvReaderManager::Instance();
    EXPECT_THROW(manager.QuizCSVAutoModelDic(), CsvError);  // no file yet

    assets().Write("CSV/quiz", "quiz_id,question,options,answer\n-\nzero,Q?,a#b,1\n");
    EXPECT_THROW(manager.QuizCSVAutoModelDic(), CsvError);  // a bad cell

    assets().Write("CSV/quiz", kQuizV2);
    EXPECT_EQ(manager.QuizCSVAutoModelDic().size(), 2u);
}

// A quiz row the window could not ask is refused when the table loads, naming its line.
TEST_F(AutoCsvReaderManagerTest, QuizRowsTheWindowCannotAskAreTableErrorsWithTheirLine) {
    struct Case {
        const char* rows;
        std::size_t line;
    };
    const Case cases[] = {
        {"0,Q?,a#b,0\n1,One option?,only,1\n", 4},
        {"0,Q?,a#b,0\n1,No options?,,1\n", 4},
        {"0,Three?,a#b#c,2\n", 3},
        {"0,Q?,a#b,-1\n", 3},
        {"0,Q?,a#b,0\n2,Gap?,a#b,1\n", 4},
    };
    for (const Case& c : cases) {
        // A table that did load would stay cached in the old instance, so each case starts with a
        // new one.
        AutoCsvReaderManager::DestroyInstance();
        assets().Write("CSV/quiz", std::string("quiz_id,question,options,answer\n-\n") + c.rows);
        try {
            AutoCsvReaderManager::Instance().QuizCSVAutoModelDic();
            ADD_FAILURE() << c.rows << ": loaded";
        } catch (const CsvError& e) {
            EXPECT_EQ(e.GetKind(), CsvError::Kind::BadRow) << c.rows;
            EXPECT_EQ(e.Line(), c.line) << c.rows << ": " << e.what();
        }
    }
    // Extra options beyond the two shown are fine.
    AutoCsvReaderManager::DestroyInstance();
    assets().Write("CSV/quiz", "quiz_id,question,options,answer\n-\n0,Q?,a#b#c,1\n");
    EXPECT_EQ(AutoCsvReaderManager::Instance().QuizCSVAutoModelDic().size(), 1u);
}

TEST_F(AutoCsvReaderManagerTest, TablesLoadIndependently) {
    assets().Write("CSV/base", "config_name,config_value\n-\ngrid_init_num,6\n");
    auto& manager = AutoCsvReaderManager::Instance();
    EXPECT_THROW(manager.AnimalCSVAutoModelDic(), CsvError);
    EXPECT_EQ(manager.BaseCSVAutoModelNative().grid_init_num, 6);
}

TEST_F(AutoCsvReaderManagerTest, SettingsWithoutARowLeaveTheFieldZero) {
    // box_int is given twice and the later 120 replaces 90; the unknown name is passed over
    // without an error.
    assets().Write("CSV/base",
                 "config_name,config_value\n-\n"
                 "box_int,90\n"
                 "offline_mutiplier,0.25\n"
                 "no_such_setting,1\n"
                 "box_int,120\n");
    const BaseCSVAutoModel& base = AutoCsvReaderManager::Instance().BaseCSVAutoModelNative();
    EXPECT_EQ(base.box_int, 120);
    EXPECT_FLOAT_EQ(base.offline_mutiplier, 0.25f);
    EXPECT_EQ(base.grid_init_num, 0);
    EXPECT_EQ(base.static_inter_int, 0.0f);
}

}  // namespace
}  // namespace bz
