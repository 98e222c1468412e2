// Where a reply's attachment strip puts its cells and how high it is.
#include "client/litework/reader/LwAttachGrid.h"

#include <QRect>

#include <gtest/gtest.h>

namespace lw_attach_grid_test {

namespace {

// Checks the strip's layout arithmetic on plain numbers, without a window. The expected values
// share one grid: a margin of 5, a gap of 5 after each cell and file rows 45 apart. The column
// count is an input both to a file cell's place and to the strip's height.
TEST(LwAttachGridTest, columnsAreWholeFileCellsAndAtLeastOne)
{
    EXPECT_EQ(lwAttachColumns(600, 146), 3);  // (600 - 5) / 151
    EXPECT_EQ(lwAttachColumns(609, 146), 4);  // exactly four cells and their gaps
    EXPECT_EQ(lwAttachColumns(608, 146), 3);
    EXPECT_EQ(lwAttachColumns(100, 146), 1);  // narrower than a cell
    EXPECT_EQ(lwAttachColumns(0, 146), 1);
}

TEST(LwAttachGridTest, picturesInOneRowFilesInRowsBelowThem)
{
    EXPECT_EQ(lwPictureCell(0), QRect(5, 5, 74, 74));
    EXPECT_EQ(lwPictureCell(8), QRect(5 + 79 * 8, 5, 74, 74));
    EXPECT_EQ(lwFileCell(0, 3, 146, false), QRect(5, 5, 146, 40));
    EXPECT_EQ(lwFileCell(2, 3, 146, false), QRect(5 + 151 * 2, 5, 146, 40));
    EXPECT_EQ(lwFileCell(3, 3, 146, false), QRect(5, 50, 146, 40));
    // Index 4 in three columns is row 1, column 1, so x = 5 + 151 = 156. With pictures above, the
    // file rows start at 5 + 74 + 5 = 84 instead of 5.
    EXPECT_EQ(lwFileCell(4, 3, 146, true), QRect(156, 84 + 45, 146, 40));
}

struct HeightCase {
    // Becomes part of the test's name, so it must be unique and hold just letters, digits and
    // underscores.
    const char* name;
    int mode;
    int pictureCount;
    int fileCount;
    // Rows follow this number, not fileCount: countedButSkipped counts 5 files but lists 1, and
    // stays one row high.
    int fileItems;
    int columns;
    int height;
};

class LwAttachHeightTest : public ::testing::TestWithParam<HeightCase> {};

TEST_P(LwAttachHeightTest, fitsTheItems)
{
    const HeightCase& c = GetParam();
    EXPECT_EQ(lwAttachStripHeight(c.mode, c.pictureCount, c.fileCount, c.fileItems, c.columns), c.height);
}

// Two rows make 2 * 45 + 10 = 100 and four make 190. A single row is 50 in mode 0, yet 55 in mode
// 1 without pictures.
INSTANTIATE_TEST_SUITE_P(
    Strips, LwAttachHeightTest,
    ::testing::Values(HeightCase{"emptyFileStrip", 0, 0, 0, 0, 3, 50},
                      HeightCase{"oneRowOfFiles", 0, 0, 3, 3, 3, 50},
                      HeightCase{"twoRowsOfFiles", 0, 0, 4, 4, 3, 100},
                      HeightCase{"sixFilesTwoRows", 0, 0, 6, 6, 3, 100},
                      // Every row of the ten attachments a panel allows stays visible.
                      HeightCase{"fourRowsOfFiles", 0, 0, 10, 10, 3, 190},
                      HeightCase{"countedButSkipped", 0, 0, 5, 1, 3, 50},
                      HeightCase{"pictures", 1, 3, 0, 0, 3, 84},
                      HeightCase{"nothingCounted", 1, 0, 0, 0, 3, 0},
                      HeightCase{"picturesAndAFile", 1, 2, 1, 1, 3, 134},
                      HeightCase{"onlyFilesInAPictureStrip", 1, 0, 1, 1, 3, 55}),
    [](const ::testing::TestParamInfo<HeightCase>& info) { return info.param.name; });

} // namespace

} // namespace lw_attach_grid_test
