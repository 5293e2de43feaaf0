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
#ifndef SEARCH_CELLS_H_
#define SEARCH_CELLS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "search/kernels.h"

constexpr int kCellShift = 5;  // 32 colours a side
constexpr int kCellsPerAxis = 256 >> kCellShift;
constexpr int kCells = kCellsPerAxis * kCellsPerAxis * kCellsPerAxis;

// Cells are numbered by red, then green, then blue.
inline int CellAt(int red, int green, int blue) {
  return (red * kCellsPerAxis + green) * kCellsPerAxis + blue;
}

// The cell of a pixel stored blue, green, red.
inline int CellOf(const std::uint8_t* bgr) {
  return CellAt(bgr[2] >> kCellShift, bgr[1] >> kCellShift,
                bgr[0] >> kCellShift);
}

// Cell c's candidates: entries[first[c]] up to entries[first[c + 1]], in
// increasing index order.
struct CellCandidates {
  std::array<std::uint32_t, kCells + 1> first;
  std::unique_ptr<std::uint8_t[]> entries;

  EntryList Of(int cell) const {
    return EntryList{entries.get() + first[cell],
                     static_cast<int>(first[cell + 1] - first[cell])};
  }
};

// Null without memory for them.
std::unique_ptr<CellCandidates> MakeCellCandidates(
    const SearchPalette& palette);

// Finer cells, each an eighth of a cell above: 16 x 16 x 16 cells of
// 16 x 16 x 16 colours, their candidates laid out for a search of one pixel
// against 16 of them at once.
//
// A fine cell's candidates are chosen as a cell's are, from the candidates
// of the cell that holds it: those are the only entries that can be nearest
// to any of its colours, and the bound B taken over them alone is no less
// than B over all entries, so no entry that can be nearest is left out.
constexpr int kFineCellShift = 4;  // 16 colours a side
constexpr int kFineCellsPerAxis = 256 >> kFineCellShift;
constexpr int kFineCells =
    kFineCellsPerAxis * kFineCellsPerAxis * kFineCellsPerAxis;

// Fine cells are numbered as cells are: by red, then green, then blue.
inline int FineCellAt(int red, int green, int blue) {
  return (red * kFineCellsPerAxis + green) * kFineCellsPerAxis + blue;
}

// The fine cell of a pixel stored blue, green, red.
inline int FineCellOf(const std::uint8_t* bgr) {
  return FineCellAt(bgr[2] >> kFineCellShift, bgr[1] >> kFineCellShift,
                    bgr[0] >> kFineCellShift);
}

// 16 candidates of a fine cell in one cache line, in increasing index order;
// its last group is filled up with copies of its last candidate.
constexpr int kGroupEntries = 16;
struct alignas(64) CandidateGroup {
  std::uint8_t red[kGroupEntries];
  std::uint8_t green[kGroupEntries];
  std::uint8_t blue[kGroupEntries];
  std::uint8_t index[kGroupEntries];
};

// Fine cell c's groups: groups[first[c]] and the count[c] - 1 after it.
struct FineCellGroups {
  std::array<std::uint32_t, kFineCells> first;
  std::array<std::uint8_t, kFineCells> count;  // 1 to 16
  std::unique_ptr<CandidateGroup[]> groups;
};

// Null without memory for them.
std::unique_ptr<FineCellGroups> MakeFineCellGroups(const SearchPalette& palette,
                                                   const CellCandidates& cells);

#endif  // SEARCH_CELLS_H_
