/*
 * Checks the index-based CSV reader on one small file with mixed line ends: the header counts as
 * row 0, and spaces around a number are accepted.
 */
#include <gtest/gtest.h>

#include "TestAssets.h"
#include "tables/CsvController.h"

namespace bz {
namespace {

TEST(CsvController, SplitsEveryLineAndReadsIntegers) {
    TempAssets assets;
    assets.Write("CSV/plain", "a,b,c\r\n1, -2 ,x\n");
    CsvController::DestroyInstance();
    CsvController& csv = CsvController::GetInstance();
    csv.loadFile((assets.Root() / "CSV").string(), "plain.csv");
    ASSERT_EQ(csv.RowCount(), 2u);
    EXPECT_EQ(csv.getString(0, 2), "c");
    EXPECT_EQ(csv.getInt(1, 0), 1);
    EXPECT_EQ(csv.getInt(1, 1), -2);
    EXPECT_THROW(csv.getInt(1, 2), std::invalid_argument);
    EXPECT_THROW(csv.getString(2, 0), std::out_of_range);

    // The two rows loaded before stay in place, so the count is still 2.
    csv.loadFile((assets.Root() / "CSV").string(), "missing.csv");  // silently nothing
    EXPECT_EQ(csv.RowCount(), 2u);
    CsvController::DestroyInstance();
}

}  // namespace
}  // namespace bz
