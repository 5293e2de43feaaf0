/*
 * Finds the nearest palette entry for a colour, by a plain scan or by kernels that take many
 * pixels at once. IndexBgrPixels asks RouteOf for a route; both cell routes go through ByChunks,
 * which probes the start of each chunk and hands on the rest only when the probe was costly. Cell
 * tables are built on first use and shared by the threads using one search, while the room for
 * sorting belongs to a single call. If a cell route fails, the whole run is searched again against
 * every entry.
 */
#include "search/search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "search/cells.h"
#include "search/kernels.h"
#include "search/route.h"

namespace {

int AbsoluteDifference(int a, int b) { return a > b ? a - b : b - a; }

constexpr std::array<std::uint8_t, kSearchedEntries> AllEntries() {
  std::array<std::uint8_t, kSearchedEntries> entries{};
  for (int i = 0; i < kSearchedEntries; ++i) {
    entries[i] = static_cast<std::uint8_t>(i);
  }
  return entries;
}

// Static storage, because the lists that EveryEntry hands out only point here.
constexpr std::array<std::uint8_t, kSearchedEntries> kAllEntries = AllEntries();

EntryList EveryEntry() {
  return EntryList{kAllEntries.data(), kSearchedEntries};
}

// Adding multiple - 1 before the division carries any excess into the next multiple: RoundUp(44,
// 16) is 59 / 16 * 16 = 48, and RoundUp(48, 16) stays 48. `multiple` must not be 0.
std::size_t RoundUp(std::size_t count, std::size_t multiple) {
  return (count + multiple - 1) / multiple * multiple;
}

// The row may be for another kernel than the one asked for, so kernel() reports the row's own.
const KernelRow& RowToRun(SearchKernel kernel) {
  return RowOf(MachineSupports(kernel) ? kernel : BestSearchKernel());
}

// The room that sorting one chunk by cell takes: where each pixel goes in
// the order by cell, and not the pixels themselves, which are gathered from
// the chunk a piece of a cell at a time. Small, so that a run touches few
// pages of memory for the first time.
struct SortingRoom {
  // Both arrays start out unset; SearchSorted writes what it later reads. A failed allocation
  // leaves a null pointer, which ok() reports.
  explicit SortingRoom(std::size_t chunk)
      : in_cell(new (std::nothrow) std::uint32_t[2 * kCells]),
        position(new (std::nothrow) std::uint16_t[chunk]) {}
  bool ok() const { return in_cell && position; }

  std::unique_ptr<std::uint32_t[]> in_cell;   // per cell: count, then end
  // Pixel numbers are 16 bits wide, so a chunk may hold at most 65,536 pixels.
  std::unique_ptr<std::uint16_t[]> position;  // per sorted place: its pixel
};

// The pixels of a cell searched in one call, gathered on the stack.
constexpr std::size_t kGatheredPixels = 256;

// With 256 a multiple of each row's lanes, rounding up a piece of at most 256 pixels never passes
// 256, the size of the stack buffers.
constexpr bool PiecesFillWholeBatches() {
  for (const KernelRow& row : kKernels) {
    if (kGatheredPixels % row.lanes != 0) return false;
  }
  return true;
}
static_assert(PiecesFillWholeBatches(), "a full piece is whole batches");

// Searches one chunk sorted by cell, each cell's pixels in whole batches.
void SearchSorted(const KernelRow& row, const SearchPalette& planes,
                  const CellCandidates& cells, SortingRoom& room,
                  const std::uint8_t* bgr, std::size_t count,
                  std::uint8_t* indexes) {
  const std::size_t lanes = row.lanes;
  std::uint32_t* const in_cell = room.in_cell.get();
  std::uint32_t* const end = in_cell + kCells;
  std::uint16_t* const position = room.position.get();
  // The room is reused from chunk to chunk, so the last chunk's counts must go first.
  std::fill(in_cell, in_cell + kCells, 0);
  for (std::size_t i = 0; i < count; ++i) ++in_cell[CellOf(bgr + 3 * i)];
  std::uint32_t offset = 0;
  for (int cell = 0; cell < kCells; ++cell) {
    // For now this is where the cell starts: counts 2, 0, 3 give 0, 2, 2.
    end[cell] = offset;
    offset += in_cell[cell];
  }
  for (std::size_t i = 0; i < count; ++i) {
    // Each pixel placed moves its cell's entry on by one, so the starts 0, 2, 2 become the ends 2,
    // 2, 5.
    position[end[CellOf(bgr + 3 * i)]++] = static_cast<std::uint16_t>(i);
  }
  // Each piece is filled up to whole batches with copies of its last pixel.
  std::uint8_t gathered[3 * kGatheredPixels + 1];
  std::uint8_t found[kGatheredPixels];
  for (int cell = 0; cell < kCells; ++cell) {
    // End less count gives the start back: 2 - 2, 2 - 0 and 5 - 3.
    const std::uint16_t* const first = position + (end[cell] - in_cell[cell]);
    // An empty cell makes no piece. With 16 lanes, 300 pixels make a piece of 256 and one of 44,
    // which is filled up to 48.
    for (std::size_t done = 0; done < in_cell[cell]; done += kGatheredPixels) {
      const std::size_t pixels =
          std::min<std::size_t>(kGatheredPixels, in_cell[cell] - done);
      const std::uint16_t* const piece = first + done;
      const std::size_t filled = RoundUp(pixels, lanes);
      for (std::size_t i = 0; i < filled; ++i) {
        const std::size_t at = piece[std::min(i, pixels - 1)];
        // Four bytes at a time, the fourth overwritten by the next pixel,
        // but for the chunk's last pixel, which may end its memory.
        if (at + 1 < count) {
          // For pixel 255 of a full piece the fourth byte lands in the spare one at the end: 3 *
          // 255 + 4 = 769.
          std::memcpy(&gathered[3 * i], bgr + 3 * at, 4);
        } else {
          std::memcpy(&gathered[3 * i], bgr + 3 * at, 3);
        }
      }
      row.function(planes, cells.Of(cell), gathered, filled, found);
      // Results for the filling copies are dropped; piece[i] leads the others back to their places
      // in the chunk.
      for (std::size_t i = 0; i < pixels; ++i) indexes[piece[i]] = found[i];
    }
  }
}

// A chunk whose first pixels meet exact matches among the first few entries
// is searched against all entries; the rest of `count` go to `by_cells`.
template <typename ByCells>
bool ByChunks(const KernelRow& row, const SearchPalette& planes,
              const std::uint8_t* bgr, std::size_t count,
              std::uint8_t* indexes, ByCells by_cells) {
  for (std::size_t done = 0; done < count;) {
    const std::uint8_t* chunk_bgr = bgr + 3 * done;
    std::uint8_t* chunk_indexes = indexes + done;
    const std::size_t pixels = std::min(kChunkPixels, count - done);
    done += pixels;
    const std::size_t probe = std::min(kProbePixels, pixels);
    // The probe's indexes are final whichever way the rest goes, so both branches start after
    // them.
    const KernelWork work =
        row.function(planes, EveryEntry(), chunk_bgr, probe, chunk_indexes);
    if (work.comparisons <= kCheapComparisonsPerBatch * work.batches) {
      row.function(planes, EveryEntry(), chunk_bgr + 3 * probe, pixels - probe,
                   chunk_indexes + probe);
    } else if (!by_cells(chunk_bgr + 3 * probe, pixels - probe,
                         chunk_indexes + probe)) {
      // Earlier chunks and this probe are already written; the caller searches the whole run again
      // over them.
      return false;
    }
  }
  return true;
}

}  // namespace

std::uint8_t FindNearestIndex(const Palette& palette, std::uint8_t red,
                              std::uint8_t green, std::uint8_t blue) {
  // An entry must be strictly nearer than 765 to be taken, so if none is, the last resort stands.
  int best_distance = kFarthest;
  std::uint8_t best_index = kLastResortIndex;
  for (int i = 0; i < kSearchedEntries; ++i) {
    const Rgb& entry = palette[i];
    // No later entry can beat distance 0, so the first exact match, the lowest of any duplicates,
    // ends the scan.
    if (entry.red == red && entry.green == green && entry.blue == blue) {
      return static_cast<std::uint8_t>(i);
    }
    const int distance = AbsoluteDifference(entry.red, red) +
                         AbsoluteDifference(entry.green, green) +
                         AbsoluteDifference(entry.blue, blue);
    // Strictly less keeps the lower index on a tie: for grey 105, entry 10 at grey 100 and entry
    // 20 at grey 110 are both 15 away, and 10 stays.
    if (distance < best_distance) {
      best_distance = distance;
      best_index = static_cast<std::uint8_t>(i);
    }
  }
  return best_index;
}

NearestIndexSearch::NearestIndexSearch(const Palette& palette)
    : NearestIndexSearch(palette, BestSearchKernel()) {}

NearestIndexSearch::NearestIndexSearch(const Palette& palette,
                                       SearchKernel kernel)
    : planes_(MakeSearchPalette(palette)), row_(RowToRun(kernel)) {}

// Defined here because the unique_ptr members need the full cell types, which the header only
// declares.
NearestIndexSearch::~NearestIndexSearch() = default;

SearchKernel NearestIndexSearch::kernel() const { return row_.kernel; }

bool NearestIndexSearch::BuildCells() const {
  // Threads that arrive together wait for one build. A null result is final too: call_once does
  // not run again after a normal return.
  std::call_once(cells_built_,
                 [this] { cells_ = MakeCellCandidates(planes_); });
  return cells_ != nullptr;
}

bool NearestIndexSearch::BuildFineCells() const {
  // The fine cells are made from *cells_, so the cells must exist first.
  if (!BuildCells()) return false;
  std::call_once(fine_cells_built_, [this] {
    fine_cells_ = MakeFineCellGroups(planes_, *cells_);
  });
  return fine_cells_ != nullptr;
}

void NearestIndexSearch::IndexBgrPixels(const std::uint8_t* bgr,
                                        std::size_t count,
                                        std::uint8_t* indexes,
                                        std::uint64_t picture_pixels) const {
  const CellRoute route = RouteOf(row_, picture_pixels);
  const bool done =
      route == CellRoute::kByCells        ? IndexByCells(bgr, count, indexes)
      : route == CellRoute::kByFineCells ? IndexByFineCells(bgr, count, indexes)
                                          : false;
  // Also the way out after a cell route fails; it overwrites whatever that route had stored.
  if (!done) row_.function(planes_, EveryEntry(), bgr, count, indexes);
}

bool NearestIndexSearch::IndexByCells(const std::uint8_t* bgr,
                                      std::size_t count,
                                      std::uint8_t* indexes) const {
  std::unique_ptr<SortingRoom> room;  // taken for the first chunk sorted
  return ByChunks(row_, planes_, bgr, count, indexes,
                  [&](const std::uint8_t* rest, std::size_t pixels,
                      std::uint8_t* rest_indexes) {
                    if (!BuildCells()) return false;
                    if (!room) {
                      // No chunk is longer than this, so one room serves the whole call.
                      room.reset(new (std::nothrow) SortingRoom(
                          std::min(count, kChunkPixels)));
                      if (!room || !room->ok()) return false;
                    }
                    SearchSorted(row_, planes_, *cells_, *room, rest, pixels,
                                 rest_indexes);
                    return true;
                  });
}

bool NearestIndexSearch::IndexByFineCells(const std::uint8_t* bgr,
                                          std::size_t count,
                                          std::uint8_t* indexes) const {
  return ByChunks(row_, planes_, bgr, count, indexes,
                  [&](const std::uint8_t* rest, std::size_t pixels,
                      std::uint8_t* rest_indexes) {
                    if (!BuildFineCells()) return false;
                    // Takes the pixels in their own order, so no sorting room is needed.
                    row_.by_fine_cells(planes_, *cells_, *fine_cells_, rest,
                                       pixels, rest_indexes);
                    return true;
                  });
}
