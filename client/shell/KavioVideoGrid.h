#pragma once
// The conference tile grid: remote video windows of a room sit in tiles of a 160 by 120 client
// area below the main window, row by row, each new stream in the first free tile. A tile
// remembers the channel id of the window on it. The arithmetic is kept apart from the windows
// so that it reads and tests as plain numbers.
#include "FormPlacement.h"

#include <optional>
#include <vector>

class KavioVideoGrid {
public:
    static constexpr int TileClientWidth = 160;
    static constexpr int TileClientHeight = 120;
    // Channel ids start at 0, so a free tile needs a value no channel has.
    static constexpr int FreeTile = -1;

    // Lays the grid out anew, every tile free. A video window has the same border and caption
    // as the main window, whose outer and client sizes give a tile's outer size. The grid fills
    // the work area of the main window's monitor from the main window's outer height down.
    void Setup(int MainOuterWidth, int MainOuterHeight, int MainClientWidth, int MainClientHeight,
               const FormPlacement::Rect& MonitorWorkArea);

    // Puts the channel on the first free tile (rows from the top, columns from the left) and
    // returns the tile's outer top-left corner; nothing when every tile is taken.
    std::optional<FormPlacement::Point> TakeSlot(int ChanId);
    // Frees the first tile that holds the channel; the others stay.
    void FreeSlot(int ChanId);
    // Frees every tile.
    void Clear();

    int Cols() const { return Cols_; }
    int Rows() const { return Rows_; }
    int CellWidth() const { return CellWidth_; }
    int CellHeight() const { return CellHeight_; }
    // The monitor's work area with its top moved to the grid's top edge.
    const FormPlacement::Rect& WorkArea() const { return WorkArea_; }
    // The channel id on a tile, or FreeTile.
    int Cell(int Row, int Col) const;

private:
    int Cols_ = 0;
    int Rows_ = 0;
    int CellWidth_ = 0;
    int CellHeight_ = 0;
    FormPlacement::Rect WorkArea_;
    std::vector<int> Cells_; // Rows_ x Cols_, row by row
};
