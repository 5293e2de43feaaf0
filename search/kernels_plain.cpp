// The plain kernel, and the palette laid out for every kernel.
#include "search/kernels.h"

namespace {

int AbsoluteDifference(int a, int b) { return a > b ? a - b : b - a; }

// Multiplying by 0x01010101 puts the byte in all four bytes without carries: 0x2A gives
// 0x2A2A2A2A.
std::uint32_t RepeatedFourTimes(std::uint8_t byte) {
  return std::uint32_t{byte} * 0x01010101u;
}

}  // namespace

// Splits the entries into one array per channel, so a kernel can load a channel by entry number.
// Whatever the loop leaves unfilled stays zero.
SearchPalette MakeSearchPalette(const Palette& palette) {
  SearchPalette planes{};
  for (int i = 0; i < kSearchedEntries; ++i) {
    planes.red[i] = palette[i].red;
    planes.green[i] = palette[i].green;
    planes.blue[i] = palette[i].blue;
    planes.wide_red[i] = RepeatedFourTimes(palette[i].red);
    planes.wide_green[i] = RepeatedFourTimes(palette[i].green);
    planes.wide_blue[i] = RepeatedFourTimes(palette[i].blue);
    planes.wide_index[i] = RepeatedFourTimes(static_cast<std::uint8_t>(i));
  }
  return planes;
}

KernelWork IndexBgrPixelsPlain(const SearchPalette& palette, EntryList list,
                               const std::uint8_t* bgr, std::size_t count,
                               std::uint8_t* indexes) {
  KernelWork work;
  for (std::size_t i = 0; i < count; ++i, bgr += 3) {
    // An entry must be strictly nearer than kFarthest to be taken, so an empty list, or one with
    // no such entry, yields kLastResortIndex.
    int best_distance = kFarthest;
    int best_index = kLastResortIndex;
    int listed = 0;
    // Nothing can beat distance 0, so an exact match ends the scan.
    while (listed < list.count && best_distance != 0) {
      const int entry = list.entries[listed++];
      const int distance = AbsoluteDifference(palette.red[entry], bgr[2]) +
                           AbsoluteDifference(palette.green[entry], bgr[1]) +
                           AbsoluteDifference(palette.blue[entry], bgr[0]);
      // On a tie the entry listed first stays: entries 5 and 9, both at 255, give 5.
      if (distance < best_distance) {
        best_distance = distance;
        best_index = entry;
      }
    }
    indexes[i] = static_cast<std::uint8_t>(best_index);
    // Each pixel is a batch of one here, and `listed` counts the entries it was compared with.
    work.batches += 1;
    work.comparisons += static_cast<std::size_t>(listed);
  }
  return work;
}
