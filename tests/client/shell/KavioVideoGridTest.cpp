/*
 * Checks how KavioVideoGrid lays out tiles and tracks which channel holds each one. Setup takes
 * the main window's border, adds it to a 160 x 120 client to get the tile size, fits columns into
 * the work area's width, and fits rows between the main window's outer bottom and the work area's
 * bottom. TakeSlot, FreeSlot and Clear then mark or release tiles by channel, searching from the
 * top left.
 */
#include "KavioVideoGrid.h"

#include <gtest/gtest.h>

#include <vector>

using FormPlacement::Point;
using FormPlacement::Rect;

namespace {

// The cell value for an unoccupied tile. The channel 0 test shows that it differs from 0.
constexpr int Free = KavioVideoGrid::FreeTile;

// A 1024 x 768 work area under a main window whose border adds 8 and 26 (808 x 226 outer,
// 800 x 200 client): tiles of 168 x 146, 6 columns, 3 rows from y 226 down.
KavioVideoGrid roomGrid(Rect workArea = {0, 0, 1024, 768}) {
    KavioVideoGrid grid;
    // An outer size of 808 x 226 against a client of 800 x 200 gives a border of 8 x 26, so each
    // tile is 168 x 146. Then 1024 / 168 leaves 6 columns, and (768 - 226) / 146 = 542 / 146
    // leaves 3 rows.
    grid.Setup(808, 226, 800, 200, workArea);
    return grid;
}

// Reads the channel in each of the first count tiles of row 0, so a test can compare a whole
// prefix of the row at once.
std::vector<int> firstRow(const KavioVideoGrid& grid, int count) {
    std::vector<int> cells;
    for (int col = 0; col < count; ++col)
        cells.push_back(grid.Cell(0, col));
    return cells;
}

} // namespace

TEST(KavioVideoGridTest, LaysTilesOutFromTheMainWindowsBorderAndTheWorkArea) {
    struct Case {
        const char* name;
        int outerW, outerH, clientW, clientH;
        Rect workArea;
        int cellW, cellH, cols, rows, top;
    };
    // Each expected count comes from integer division. No border gives 160 x 120 tiles, 1024 / 160
    // = 6 columns and (768 - 100) / 120 = 5 rows. A 100-wide area holds 0 tiles of width 168. A
    // main window whose outer height of 900 passes the bottom at 768 leaves 0 rows, not a negative
    // count.
    const Case cases[] = {
        {"border 8 x 26", 808, 226, 800, 200, {0, 0, 1024, 768}, 168, 146, 6, 3, 226},
        {"no border", 640, 100, 640, 100, {0, 0, 1024, 768}, 160, 120, 6, 5, 100},
        {"work area off the origin", 808, 226, 800, 200, {1280, 0, 2304, 740}, 168, 146, 6, 3, 226},
        {"narrower than one tile", 808, 226, 800, 200, {0, 0, 100, 768}, 168, 146, 0, 3, 226},
        {"main window below the work area's bottom",
         808,
         900,
         800,
         874,
         {0, 0, 1024, 768},
         168,
         146,
         6,
         0,
         900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KavioVideoGrid grid;
        grid.Setup(c.outerW, c.outerH, c.clientW, c.clientH, c.workArea);
        EXPECT_EQ(grid.CellWidth(), c.cellW);
        EXPECT_EQ(grid.CellHeight(), c.cellH);
        EXPECT_EQ(grid.Cols(), c.cols);
        EXPECT_EQ(grid.Rows(), c.rows);
        // The grid's work area keeps the given left, right and bottom, but its top becomes the
        // main window's outer height instead of the work area's own top.
        EXPECT_EQ(grid.WorkArea(), (Rect{c.workArea.Left, c.top, c.workArea.Right, c.workArea.Bottom}));
        // A freshly laid-out grid has every tile free. With 0 rows or 0 columns this loop checks
        // nothing.
        for (int row = 0; row < grid.Rows(); ++row)
            for (int col = 0; col < grid.Cols(); ++col)
                EXPECT_EQ(grid.Cell(row, col), Free);
    }
}

TEST(KavioVideoGridTest, StreamsFillTheRowsFromTheTopLeftAndTheSeventhStartsTheSecondRow) {
    // The second area is shifted right and down. The x positions follow its left edge, but y still
    // starts at 226, the main window's outer height, not at 40 + 226.
    for (const Rect& area : {Rect{0, 0, 1024, 768}, Rect{1280, 40, 2304, 808}}) {
        SCOPED_TRACE(area.Left);
        KavioVideoGrid grid = roomGrid(area);
        std::vector<Point> places;
        // Channels 10 to 16 make seven streams, and value() fails the test if any of them got no
        // tile.
        for (int chan = 10; chan < 17; ++chan)
            places.push_back(grid.TakeSlot(chan).value());
        for (int col = 0; col < 6; ++col)
            EXPECT_EQ(places[col], (Point{area.Left + 168 * col, 226}));
        // Six tiles fill row 0, so the seventh stream, channel 16, goes to column 0 of row 1 at y
        // = 226 + 146 = 372.
        EXPECT_EQ(places[6], (Point{area.Left, 226 + 146}));
        EXPECT_EQ(grid.Cell(1, 0), 16);
        EXPECT_EQ(grid.Cell(1, 1), Free);
    }
}

TEST(KavioVideoGridTest, AnEndedStreamFreesExactlyOneTileWhichTheNextStreamTakes) {
    KavioVideoGrid grid = roomGrid();
    for (int chan : {1, 2, 3})
        grid.TakeSlot(chan);
    // Freeing channel 2 empties only column 1. The next TakeSlot reuses that gap before the
    // never-used column 3, because the search runs from the top left.
    grid.FreeSlot(2);
    EXPECT_EQ(firstRow(grid, 4), (std::vector<int>{1, Free, 3, Free}));
    EXPECT_EQ(grid.TakeSlot(9), (Point{168, 226}));
    EXPECT_EQ(firstRow(grid, 4), (std::vector<int>{1, 9, 3, Free}));
}

TEST(KavioVideoGridTest, ChannelZeroHoldsItsTileLikeAnyOther) {
    KavioVideoGrid grid = roomGrid();
    // Channel 0 takes column 0, and that tile counts as taken even though the cell's value is 0.
    EXPECT_EQ(grid.TakeSlot(0), (Point{0, 226}));
    EXPECT_EQ(grid.TakeSlot(5), (Point{168, 226})) << "the tile of channel 0 is not free";
    grid.FreeSlot(0);
    EXPECT_EQ(firstRow(grid, 3), (std::vector<int>{Free, 5, Free}));
}

TEST(KavioVideoGridTest, FreeingAChannelThatHoldsNoTileChangesNothing) {
    KavioVideoGrid grid = roomGrid();
    grid.TakeSlot(4);
    grid.TakeSlot(0);
    // Channel 7 holds no tile, so the grid stays as it was.
    grid.FreeSlot(7);
    EXPECT_EQ(firstRow(grid, 3), (std::vector<int>{4, 0, Free}));
}

TEST(KavioVideoGridTest, OnlyTheFirstTileOfAChannelIsFreed) {
    KavioVideoGrid grid = roomGrid();
    grid.TakeSlot(3);
    // The same channel can hold two tiles. FreeSlot clears the first one in row order and leaves
    // the second.
    grid.TakeSlot(3);
    grid.FreeSlot(3);
    EXPECT_EQ(firstRow(grid, 2), (std::vector<int>{Free, 3}));
}

TEST(KavioVideoGridTest, AFullGridPlacesNothingAndKeepsItsTiles) {
    KavioVideoGrid grid = roomGrid();
    // Six columns by three rows make 18 tiles, so channels 0 to 17 fill the grid and channel 17
    // ends in row 2, column 5.
    for (int chan = 0; chan < 18; ++chan)
        ASSERT_TRUE(grid.TakeSlot(chan));
    // With no tile free, TakeSlot returns an empty result and overwrites no cell.
    EXPECT_FALSE(grid.TakeSlot(99));
    EXPECT_EQ(grid.Cell(2, 5), 17);

    // A default-constructed grid has had no Setup, so it has no tiles to hand out.
    KavioVideoGrid empty;
    EXPECT_FALSE(empty.TakeSlot(1)) << "a grid never laid out has no tile";
}

TEST(KavioVideoGridTest, ClearAndANewLayoutFreeEveryTile) {
    KavioVideoGrid grid = roomGrid();
    grid.TakeSlot(1);
    grid.TakeSlot(2);
    grid.Clear();
    EXPECT_EQ(firstRow(grid, 2), (std::vector<int>{Free, Free}));

    grid.TakeSlot(1);
    // Setup with the borderless 640 x 100 window lays the grid out again and drops channel 1's
    // tile. The first tile now sits at y 100.
    grid.Setup(640, 100, 640, 100, {0, 0, 1024, 768});
    EXPECT_EQ(grid.Cell(0, 0), Free);
    EXPECT_EQ(grid.TakeSlot(8), (Point{0, 100}));
}
