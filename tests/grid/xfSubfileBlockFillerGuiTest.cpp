/*
 * Lays two records out over several grid rows each and checks that the cells no field fills are
 * disabled static ones, whose shading differs from one record to the next.
 */
#include "kvGridScreen.h"

#include <gtest/gtest.h>

namespace {

class BlockFillers : public kvtest::GridScreenTest {};

TEST_F(BlockFillers, CellsOfARecordBlockThatShowNoFieldAreDisabled) {
    MakeSubfile({{L"ORD", L'A', 1, 4, 1, 2}, {L"ITEM", L'A', 2, 10, 1, 30}, {L"DESC", L'A', 2, 12, 2, 2}});
    Store(L"FlatColumnArrangement", L"0");
    AddRecords(2);
    ASSERT_NE(Show(), nullptr);
    ASSERT_EQ(grid->IsFlat(), 0);
    const int rows = grid->GetRowsPerRecord();
    int fillers = 0;
    for (int record = 0; record < 2; ++record) {
        // The first block of rows, above the records, is skipped: with 2 rows per record, record 0
        // has rows 2 and 3, record 1 rows 4 and 5.
        for (int r = (record + 1) * rows; r < (record + 2) * rows; ++r) {
            for (int c = 1; c <= grid->GetGridColumnCount(); ++c) {
                if (grid->GetCellFieldIndex(r, c) != -1) {
                    continue;
                }
                ++fillers;
                const xfCellStyle style = grid->ComposeCellStyle(r, c);
                EXPECT_FALSE(style.enabled) << r << "," << c;
                EXPECT_EQ(style.control, kCellControlStatic) << r << "," << c;
                // The default background, shaded on the odd record.
                const xfCellStyle plain = grid->ComposeCellStyle(r, c, true);
                EXPECT_EQ(plain.background, -1);
                // Only the first record has another below it to compare with.
                if (record == 0) {
                    EXPECT_NE(style.background, grid->ComposeCellStyle(r + rows, c).background);
                }
            }
        }
    }
    // Without a filler cell the checks above would pass unrun.
    EXPECT_GT(fillers, 0);
}

} // namespace
