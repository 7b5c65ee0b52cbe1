/*
 * Holds a row-by-row table of tiles, each holding a channel id or FreeTile. Setup derives a tile's
 * outer size and the row and column counts, and frees every tile. TakeSlot and FreeSlot then mark
 * single tiles, and Clear frees them all without changing the layout.
 */
#include "KavioVideoGrid.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace {

// How many whole tiles fit into an extent; none for a degenerate tile or extent.
int tilesIn(int extent, int tile) {
    if (tile <= 0 || extent <= 0)
        return 0;
    return extent / tile;
}

} // namespace

void KavioVideoGrid::Setup(int MainOuterWidth, int MainOuterHeight, int MainClientWidth, int MainClientHeight,
                           const FormPlacement::Rect& MonitorWorkArea) {
    // The main window's border widths are added to the tile's client size, for example outer 816
    // and client 800 give a cell 176 wide.
    CellWidth_ = MainOuterWidth - MainClientWidth + TileClientWidth;
    CellHeight_ = MainOuterHeight - MainClientHeight + TileClientHeight;
    WorkArea_ = MonitorWorkArea;
    // Top is set to the main window's outer height itself, not to an offset from the monitor's
    // top.
    WorkArea_.Top = MainOuterHeight;
    // For example, a work area 1920 wide with cells 176 wide gives 10 columns, and the 160 pixels
    // left over are not used.
    Cols_ = tilesIn(WorkArea_.Right - WorkArea_.Left, CellWidth_);
    Rows_ = tilesIn(WorkArea_.Bottom - WorkArea_.Top, CellHeight_);
    // A grid with no rows or no columns has no cells, so TakeSlot always finds nothing.
    Cells_.assign(static_cast<std::size_t>(Rows_) * static_cast<std::size_t>(Cols_), FreeTile);
}

std::optional<FormPlacement::Point> KavioVideoGrid::TakeSlot(int ChanId) {
    const auto free = std::find(Cells_.begin(), Cells_.end(), FreeTile);
    if (free == Cells_.end())
        return std::nullopt;
    *free = ChanId;
    // A free cell can only be found in a non-empty table, so Cols_ is above zero here; with 10
    // columns, index 23 gives row 2, column 3.
    const auto index = static_cast<int>(free - Cells_.begin());
    const int row = index / Cols_;
    const int col = index % Cols_;
    return FormPlacement::Point{WorkArea_.Left + CellWidth_ * col, WorkArea_.Top + CellHeight_ * row};
}

void KavioVideoGrid::FreeSlot(int ChanId) {
    const auto held = std::find(Cells_.begin(), Cells_.end(), ChanId);
    if (held != Cells_.end())
        *held = FreeTile;
}

void KavioVideoGrid::Clear() {
    std::fill(Cells_.begin(), Cells_.end(), FreeTile);
}

int KavioVideoGrid::Cell(int Row, int Col) const {
    if (Row < 0 || Row >= Rows_ || Col < 0 || Col >= Cols_)
        throw std::out_of_range("KavioVideoGrid::Cell");
    return Cells_[static_cast<std::size_t>(Row) * static_cast<std::size_t>(Cols_) +
                  static_cast<std::size_t>(Col)];
}
