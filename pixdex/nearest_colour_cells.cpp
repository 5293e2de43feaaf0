#include "pixdex/nearest_colour_cells.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int kCellSide = 1 << kCellShift;
// Entry 255 is never a candidate: its smallest distance is out of reach
// and its largest lowers no bound.
constexpr std::int16_t kNeverNear = 4 * kFarthest;

// Eight 16-bit lanes, so that the entries of a cell are weighed eight at a
// time (see nearest_colour_portable.cpp).
typedef std::int16_t Lanes __attribute__((vector_size(16)));
constexpr int kLanes = 8;
constexpr int kVectors = kPaletteEntries / kLanes;

// Smallest and largest distance, along one channel, from every entry to
// every slab of cells along that channel.
struct AxisDistances {
  Lanes nearest[kCellsPerAxis][kVectors];
  Lanes farthest[kCellsPerAxis][kVectors];
};

void FillAxis(const std::array<std::uint8_t, kPaletteEntries>& channel,
              AxisDistances* axis) {
  for (int slab = 0; slab < kCellsPerAxis; ++slab) {
    const int low = slab * kCellSide;
    const int high = low + kCellSide - 1;
    std::int16_t nearest[kPaletteEntries];
    std::int16_t farthest[kPaletteEntries];
    for (int entry = 0; entry < kSearchedEntries; ++entry) {
      const int value = channel[entry];
      nearest[entry] = static_cast<std::int16_t>(value < low    ? low - value
                                                 : value > high ? value - high
                                                                : 0);
      farthest[entry] =
          static_cast<std::int16_t>(std::max(value - low, high - value));
    }
    nearest[kLastResortIndex] = kNeverNear;
    farthest[kLastResortIndex] = kNeverNear;
    std::memcpy(axis->nearest[slab], nearest, sizeof nearest);
    std::memcpy(axis->farthest[slab], farthest, sizeof farthest);
  }
}

Lanes Min(Lanes a, Lanes b) { return a < b ? a : b; }

}  // namespace

std::unique_ptr<CellCandidates> MakeCellCandidates(
    const SearchPalette& palette) {
  static_assert(kSearchedEntries + 1 == kPaletteEntries,
                "the tables hold entry 255 as a filler");
  // Room for every entry in every cell, and for the last one weighed, which
  // is written before it is known whether it is kept; only the pages written
  // to are ever given memory.
  std::unique_ptr<CellCandidates> cells(new (std::nothrow) CellCandidates);
  std::unique_ptr<AxisDistances[]> axes(new (std::nothrow) AxisDistances[3]);
  if (!cells || !axes) return nullptr;
  cells->entries.reset(new (
      std::nothrow) std::uint8_t[std::size_t{kCells} * kSearchedEntries + 1]);
  if (!cells->entries) return nullptr;
  FillAxis(palette.red, &axes[0]);
  FillAxis(palette.green, &axes[1]);
  FillAxis(palette.blue, &axes[2]);

  std::uint32_t listed = 0;
  Lanes nearest[kVectors];
  for (int cell = 0; cell < kCells; ++cell) {
    const Lanes* red_near =
        axes[0].nearest[cell / (kCellsPerAxis * kCellsPerAxis)];
    const Lanes* red_far =
        axes[0].farthest[cell / (kCellsPerAxis * kCellsPerAxis)];
    const Lanes* green_near =
        axes[1].nearest[cell / kCellsPerAxis % kCellsPerAxis];
    const Lanes* green_far =
        axes[1].farthest[cell / kCellsPerAxis % kCellsPerAxis];
    const Lanes* blue_near = axes[2].nearest[cell % kCellsPerAxis];
    const Lanes* blue_far = axes[2].farthest[cell % kCellsPerAxis];
    Lanes bound = Lanes{} + kNeverNear;
    for (int v = 0; v < kVectors; ++v) {
      nearest[v] = red_near[v] + green_near[v] + blue_near[v];
      bound = Min(bound, red_far[v] + green_far[v] + blue_far[v]);
    }
    std::int16_t bounds[kLanes];
    std::memcpy(bounds, &bound, sizeof bounds);
    const std::int16_t smallest = *std::min_element(bounds, bounds + kLanes);
    const Lanes limit = Lanes{} + smallest;
    cells->first[cell] = listed;
    for (int v = 0; v < kVectors; ++v) {
      std::int16_t kept[kLanes];
      const Lanes keep = nearest[v] <= limit;
      std::memcpy(kept, &keep, sizeof kept);
      std::uint64_t any[2];
      std::memcpy(any, &keep, sizeof any);
      if ((any[0] | any[1]) == 0) continue;
      for (int lane = 0; lane < kLanes; ++lane) {
        cells->entries[listed] = static_cast<std::uint8_t>(kLanes * v + lane);
        listed += static_cast<std::uint32_t>(kept[lane] & 1);
      }
    }
  }
  cells->first[kCells] = listed;
  return cells;
}
