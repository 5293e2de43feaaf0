#include "search/cells.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "search/vector_lanes.h"

namespace {

using namespace vector_lanes;

constexpr int kCellSide = 1 << kCellShift;
// Entry 255's distances: never a candidate, never lowering a bound.
constexpr std::int16_t kNeverNear = 4 * kFarthest;

// The entries of a cell are weighed eight at a time, one a lane.
constexpr int kLanes = kLanesPerVector;
constexpr int kVectors = kPaletteEntries / kLanes;

// Per channel, each entry's nearest and farthest distance to each cell slab.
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

// The eight fine cells of a cell, one a lane: lane k lies in the upper half
// of the cell's reds when bit 2 of k is set, of its greens when bit 1 is,
// and of its blues when bit 0 is.
constexpr int kFineSide = 1 << kFineCellShift;
constexpr int kHalvesPerAxis = kCellSide / kFineSide;
static_assert(kHalvesPerAxis == 2, "a cell holds 2 x 2 x 2 fine cells");
constexpr int kFineCellsPerCell =
    kHalvesPerAxis * kHalvesPerAxis * kHalvesPerAxis;
static_assert(kFineCellsPerCell == kLanes, "one fine cell a lane");

struct HalfBounds {
  Lanes low;
  Lanes high;
};

// Each lane's fine-cell colours along the channel whose lane bit is `bit`.
HalfBounds HalvesOf(int low, int bit) {
  HalfBounds halves{};
  for (int lane = 0; lane < kLanes; ++lane) {
    const int half = (lane >> bit) & 1;
    halves.low[lane] = static_cast<std::int16_t>(low + half * kFineSide);
    halves.high[lane] =
        static_cast<std::int16_t>(low + half * kFineSide + kFineSide - 1);
  }
  return halves;
}

// Adds the distances along one channel from `value` to each lane's fine cell.
void AddAxisDistances(int value, const HalfBounds& halves, Lanes* nearest,
                      Lanes* farthest) {
  const Lanes v = Broadcast(value);
  const Lanes below = halves.low - v;   // above 0 when the value is below
  const Lanes above = v - halves.high;  // above 0 when it is above
  *nearest += Max(Max(below, above), Lanes{});
  *farthest += Max(v - halves.low, halves.high - v);
}

}  // namespace

std::unique_ptr<CellCandidates> MakeCellCandidates(
    const SearchPalette& palette) {
  static_assert(kSearchedEntries + 1 == kPaletteEntries,
                "the tables hold entry 255 as a filler");
  // Every entry in every cell, and one more written before it is kept or not;
  // only the pages written to take memory.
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
    const int red = cell / (kCellsPerAxis * kCellsPerAxis);
    const int green = cell / kCellsPerAxis % kCellsPerAxis;
    const int blue = cell % kCellsPerAxis;
    const Lanes* red_near = axes[0].nearest[red];
    const Lanes* red_far = axes[0].farthest[red];
    const Lanes* green_near = axes[1].nearest[green];
    const Lanes* green_far = axes[1].farthest[green];
    const Lanes* blue_near = axes[2].nearest[blue];
    const Lanes* blue_far = axes[2].farthest[blue];
    Lanes bound = Broadcast(kNeverNear);
    for (int v = 0; v < kVectors; ++v) {
      nearest[v] = red_near[v] + green_near[v] + blue_near[v];
      bound = Min(bound, red_far[v] + green_far[v] + blue_far[v]);
    }
    std::int16_t bounds[kLanes];
    std::memcpy(bounds, &bound, sizeof bounds);
    const std::int16_t smallest = *std::min_element(bounds, bounds + kLanes);
    const Lanes limit = Broadcast(smallest);
    cells->first[cell] = listed;
    for (int v = 0; v < kVectors; ++v) {
      std::int16_t kept[kLanes];
      const Lanes keep = nearest[v] <= limit;
      std::memcpy(kept, &keep, sizeof kept);
      if (!AnyLaneSet(keep)) continue;
      for (int lane = 0; lane < kLanes; ++lane) {
        cells->entries[listed] = static_cast<std::uint8_t>(kLanes * v + lane);
        listed += static_cast<std::uint32_t>(kept[lane] & 1);
      }
    }
  }
  cells->first[kCells] = listed;
  return cells;
}

std::unique_ptr<FineCellGroups> MakeFineCellGroups(
    const SearchPalette& palette, const CellCandidates& cells) {
  // At most as many groups as the cell's candidates fill, each fine cell.
  std::size_t room = 0;
  for (int cell = 0; cell < kCells; ++cell) {
    const std::size_t listed = static_cast<std::size_t>(cells.Of(cell).count);
    room += kFineCellsPerCell * ((listed + kGroupEntries - 1) / kGroupEntries);
  }
  std::unique_ptr<FineCellGroups> fine(new (std::nothrow) FineCellGroups);
  if (!fine) return nullptr;
  fine->groups.reset(new (std::nothrow) CandidateGroup[room]);
  if (!fine->groups) return nullptr;

  std::uint32_t groups = 0;
  Lanes nearest[kSearchedEntries];
  std::uint8_t kept[kLanes][kSearchedEntries];
  for (int cell = 0; cell < kCells; ++cell) {
    const int red = cell / (kCellsPerAxis * kCellsPerAxis);
    const int green = cell / kCellsPerAxis % kCellsPerAxis;
    const int blue = cell % kCellsPerAxis;
    const HalfBounds red_halves = HalvesOf(red * kCellSide, 2);
    const HalfBounds green_halves = HalvesOf(green * kCellSide, 1);
    const HalfBounds blue_halves = HalvesOf(blue * kCellSide, 0);
    const EntryList list = cells.Of(cell);
    Lanes bound = Broadcast(kNeverNear);
    for (int listed = 0; listed < list.count; ++listed) {
      const int entry = list.entries[listed];
      Lanes farthest{};
      nearest[listed] = Lanes{};
      AddAxisDistances(palette.red[entry], red_halves, &nearest[listed],
                       &farthest);
      AddAxisDistances(palette.green[entry], green_halves, &nearest[listed],
                       &farthest);
      AddAxisDistances(palette.blue[entry], blue_halves, &nearest[listed],
                       &farthest);
      bound = Min(bound, farthest);
    }
    int kept_count[kLanes] = {};
    for (int listed = 0; listed < list.count; ++listed) {
      const Lanes keep = nearest[listed] <= bound;
      for (int lane = 0; lane < kLanes; ++lane) {
        kept[lane][kept_count[lane]] = list.entries[listed];
        kept_count[lane] += keep[lane] & 1;
      }
    }
    for (int lane = 0; lane < kLanes; ++lane) {
      const int fine_cell =
          FineCellAt(2 * red + ((lane >> 2) & 1), 2 * green + ((lane >> 1) & 1),
                     2 * blue + (lane & 1));
      const int count = kept_count[lane];  // at least the bound's own entry
      const int group_count = (count + kGroupEntries - 1) / kGroupEntries;
      fine->first[fine_cell] = groups;
      fine->count[fine_cell] = static_cast<std::uint8_t>(group_count);
      for (int place = 0; place < group_count * kGroupEntries; ++place) {
        const int entry = kept[lane][std::min(place, count - 1)];
        CandidateGroup& group = fine->groups[groups + place / kGroupEntries];
        group.red[place % kGroupEntries] = palette.red[entry];
        group.green[place % kGroupEntries] = palette.green[entry];
        group.blue[place % kGroupEntries] = palette.blue[entry];
        group.index[place % kGroupEntries] = static_cast<std::uint8_t>(entry);
      }
      groups += static_cast<std::uint32_t>(group_count);
    }
  }
  return fine;
}
