// Cells of colour space and the entries that can be the answer within each.
//
// The colour cube is cut into 8 x 8 x 8 cells of 32 x 32 x 32 colours.
// For a cell and an entry, the smallest and the largest distance from the
// entry to any colour of the cell follow channel by channel. Let B be the
// smallest of the largest distances of entries 0 to 254. Every colour of
// the cell lies within B of the entry that has it, so an entry whose
// smallest distance to the cell is more than B is strictly farther than
// that entry from every colour of the cell: it is never the nearest and
// never ties with the nearest. Every other entry, including those at
// exactly B, is a candidate. Searched in increasing index order with the
// strictly-nearer rule, the candidates give the lowest index among the
// nearest entries, just as a scan of all entries does.
//
// Index 255 stays the answer where it must: a colour at 765 from every
// entry lies in a cell where some colour is 765 from every entry, so B is
// 765 there and every entry is a candidate.
#ifndef PIXDEX_NEAREST_COLOUR_CELLS_H_
#define PIXDEX_NEAREST_COLOUR_CELLS_H_

#include <array>
#include <cstdint>
#include <memory>

#include "pixdex/nearest_colour_kernels.h"

constexpr int kCellShift = 5;  // 32 colours a side
constexpr int kCellsPerAxis = 256 >> kCellShift;
constexpr int kCells = kCellsPerAxis * kCellsPerAxis * kCellsPerAxis;

// The cell of a pixel stored blue, green, red.
inline int CellOf(const std::uint8_t* bgr) {
  return (bgr[2] >> kCellShift) * kCellsPerAxis * kCellsPerAxis +
         (bgr[1] >> kCellShift) * kCellsPerAxis + (bgr[0] >> kCellShift);
}

struct CellCandidates {
  // The candidates of cell c are entries[first[c]] to entries[first[c + 1]
  // - 1], in increasing index order.
  std::array<std::uint32_t, kCells + 1> first;
  std::unique_ptr<std::uint8_t[]> entries;

  EntryList Of(int cell) const {
    return EntryList{entries.get() + first[cell],
                     static_cast<int>(first[cell + 1] - first[cell])};
  }
};

// Null when the memory for them cannot be had.
std::unique_ptr<CellCandidates> MakeCellCandidates(
    const SearchPalette& palette);

#endif  // PIXDEX_NEAREST_COLOUR_CELLS_H_
