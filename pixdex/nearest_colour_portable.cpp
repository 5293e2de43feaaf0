// The batch search in plain C++: a batch of pixels held channel by channel
// in small arrays of 16-bit lanes, each entry compared with all of them in
// one short loop that a compiler can turn into vector instructions of
// whatever machine it builds for.
#include <algorithm>

#include "pixdex/nearest_colour_kernels.h"

namespace {

constexpr std::size_t kLanes = 32;
// How many entries are compared between two looks at whether every pixel
// of the batch has met an exact match.
constexpr int kEntriesBetweenChecks = 8;

// Signed 16-bit lanes: every value, 0 to 765, fits, and signed 16-bit
// minimum, maximum and comparison are what most vector units offer.
using Lane = std::int16_t;

struct Batch {
  Lane red[kLanes];
  Lane green[kLanes];
  Lane blue[kLanes];
  Lane best_distance[kLanes];
  Lane best_index[kLanes];
};

// Lanes past `count` start at distance 0: nothing replaces them, and they
// do not keep the batch from stopping early.
void LoadBatch(const std::uint8_t* bgr, std::size_t count, Batch* batch) {
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    const bool used = lane < count;
    batch->blue[lane] = used ? bgr[3 * lane] : 0;
    batch->green[lane] = used ? bgr[3 * lane + 1] : 0;
    batch->red[lane] = used ? bgr[3 * lane + 2] : 0;
    batch->best_distance[lane] = used ? kFarthest : 0;
    batch->best_index[lane] = kLastResortIndex;
  }
}

Lane AbsoluteDifference(Lane a, Lane b) {
  return static_cast<Lane>(std::max(a, b) - std::min(a, b));
}

void CompareEntry(const SearchPalette& palette, int entry, Batch* batch) {
  const Lane red = palette.red[entry];
  const Lane green = palette.green[entry];
  const Lane blue = palette.blue[entry];
  const auto index = static_cast<Lane>(entry);
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    const auto distance =
        static_cast<Lane>(AbsoluteDifference(batch->red[lane], red) +
                          AbsoluteDifference(batch->green[lane], green) +
                          AbsoluteDifference(batch->blue[lane], blue));
    const bool nearer = distance < batch->best_distance[lane];
    batch->best_distance[lane] = nearer ? distance : batch->best_distance[lane];
    batch->best_index[lane] = nearer ? index : batch->best_index[lane];
  }
}

bool AllExact(const Batch& batch) {
  int any_distance = 0;
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    any_distance |= batch.best_distance[lane];
  }
  return any_distance == 0;
}

void SearchBatch(const SearchPalette& palette, Batch* batch) {
  for (int first = 0; first < kSearchedEntries;
       first += kEntriesBetweenChecks) {
    const int end = std::min(first + kEntriesBetweenChecks, kSearchedEntries);
    for (int entry = first; entry < end; ++entry) {
      CompareEntry(palette, entry, batch);
    }
    if (AllExact(*batch)) return;
  }
}

}  // namespace

void IndexBgrPixelsPortable(const SearchPalette& palette,
                            const std::uint8_t* bgr, std::size_t count,
                            std::uint8_t* indexes) {
  Batch batch;
  for (std::size_t done = 0; done < count; done += kLanes) {
    const std::size_t lanes = std::min(kLanes, count - done);
    LoadBatch(bgr + 3 * done, lanes, &batch);
    SearchBatch(palette, &batch);
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      indexes[done + lane] = static_cast<std::uint8_t>(batch.best_index[lane]);
    }
  }
}
