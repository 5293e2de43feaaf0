// The portable kernel: 16 pixels a batch in two vectors of 16-bit lanes,
// exact distances in one pass.
#include <algorithm>
#include <cstring>

#include "search/kernels.h"
#include "search/vector_lanes.h"

namespace {

using namespace vector_lanes;

constexpr int kVectors = 2;
constexpr std::size_t kLanes = kLanesPerVector * kVectors;

// Copying the bytes puts no alignment demand on `values`, which must hold a full vector.
Lanes Load(const std::int16_t* values) {
  Lanes lanes;
  std::memcpy(&lanes, values, sizeof lanes);
  return lanes;
}

// Channels lie in 0 to 255, so the difference fits 16 bits. For -5 the sign is -1: the exclusive
// or gives 4, and subtracting -1 gives 5. Where the sign is 0, nothing changes.
Lanes AbsoluteDifference(Lanes a, Lanes b) {
  const Lanes difference = a - b;
  const Lanes sign = difference >> 15;  // all ones where negative
  return (difference ^ sign) - sign;
}

// The same lane of the same vector in every field belongs to one pixel. A distance is at most 3 *
// 255 = 765, which fits a lane.
struct Batch {
  Lanes red[kVectors];
  Lanes green[kVectors];
  Lanes blue[kVectors];
  Lanes best_distance[kVectors];
  Lanes best_index[kVectors];
};

// Lanes past `count` are black at distance 0, which never stops an early end.
void LoadBatch(const std::uint8_t* bgr, std::size_t count, Batch* batch) {
  std::int16_t blue[kLanes] = {};
  std::int16_t green[kLanes] = {};
  std::int16_t red[kLanes] = {};
  std::int16_t best[kLanes] = {};
  for (std::size_t lane = 0; lane < count; ++lane) {
    blue[lane] = bgr[3 * lane];
    green[lane] = bgr[3 * lane + 1];
    red[lane] = bgr[3 * lane + 2];
    best[lane] = kFarthest;
  }
  for (int v = 0; v < kVectors; ++v) {
    batch->blue[v] = Load(blue + kLanesPerVector * v);
    batch->green[v] = Load(green + kLanesPerVector * v);
    batch->red[v] = Load(red + kLanesPerVector * v);
    batch->best_distance[v] = Load(best + kLanesPerVector * v);
    batch->best_index[v] = Broadcast(kLastResortIndex);
  }
}

// Compares one entry with all the pixels of the batch, without branches. The comparison is strict,
// so on a tie the entry listed earlier stays, as in the plain kernel.
void CompareEntry(const SearchPalette& palette, int entry, Batch* batch) {
  const Lanes red = Broadcast(palette.red[entry]);
  const Lanes green = Broadcast(palette.green[entry]);
  const Lanes blue = Broadcast(palette.blue[entry]);
  const Lanes index = Broadcast(entry);
  for (int v = 0; v < kVectors; ++v) {
    const Lanes distance = AbsoluteDifference(batch->red[v], red) +
                           AbsoluteDifference(batch->green[v], green) +
                           AbsoluteDifference(batch->blue[v], blue);
    // All ones where strictly nearer.
    const Lanes nearer = distance < batch->best_distance[v];
    // The mask is taken before the best distance changes, so both updates pick the same lanes.
    // With best 300 and distance 255, -45 is added and gives 255; where the mask is 0, the lane
    // keeps its value.
    batch->best_distance[v] += (distance - batch->best_distance[v]) & nearer;
    batch->best_index[v] += (index - batch->best_index[v]) & nearer;
  }
}

// Distances are never negative, so their bitwise or is zero only if every one is zero.
bool AllExact(const Batch& batch) {
  Lanes any = batch.best_distance[0];
  for (int v = 1; v < kVectors; ++v) any |= batch.best_distance[v];
  return !AnyLaneSet(any);
}

// Returns how many entries the batch was compared with. The last group may be shorter than the
// others.
int SearchBatch(const SearchPalette& palette, EntryList list, Batch* batch) {
  for (int first = 0; first < list.count; first += kEntriesBetweenChecks) {
    const int end = std::min(first + kEntriesBetweenChecks, list.count);
    for (int listed = first; listed < end; ++listed) {
      CompareEntry(palette, list.entries[listed], batch);
    }
    // Going on to the end of a group after an exact match changes no result, as no later distance
    // is below 0.
    if (AllExact(*batch)) return end;
  }
  return list.count;
}

}  // namespace

KernelWork IndexBgrPixelsPortable(const SearchPalette& palette, EntryList list,
                                  const std::uint8_t* bgr, std::size_t count,
                                  std::uint8_t* indexes) {
  KernelWork work;
  Batch batch;
  for (std::size_t done = 0; done < count; done += kLanes) {
    // For 35 pixels the batches hold 16, 16 and 3, and LoadBatch reads only that many pixels.
    const std::size_t lanes = std::min(kLanes, count - done);
    LoadBatch(bgr + 3 * done, lanes, &batch);
    work.batches += 1;
    // Counted once per batch, not once per pixel.
    work.comparisons += SearchBatch(palette, list, &batch);
    std::int16_t found[kLanes];
    std::memcpy(found, batch.best_index, sizeof found);
    // Only real pixels are stored, so nothing is written past indexes[count - 1].
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      indexes[done + lane] = static_cast<std::uint8_t>(found[lane]);
    }
  }
  return work;
}
