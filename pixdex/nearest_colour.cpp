#include "pixdex/nearest_colour.h"

namespace {

// Entries 0 to 254 are searched; 255 is only the answer of last resort.
constexpr int kSearchedEntries = 255;
constexpr int kFarthest = 3 * 255;
constexpr std::uint8_t kLastResortIndex = 255;

int AbsoluteDifference(int a, int b) { return a > b ? a - b : b - a; }

}  // namespace

std::uint8_t FindNearestIndex(const Palette& palette, std::uint8_t red,
                              std::uint8_t green, std::uint8_t blue) {
  int best_distance = kFarthest;
  std::uint8_t best_index = kLastResortIndex;
  for (int i = 0; i < kSearchedEntries; ++i) {
    const Rgb& entry = palette[i];
    if (entry.red == red && entry.green == green && entry.blue == blue) {
      return static_cast<std::uint8_t>(i);
    }
    const int distance = AbsoluteDifference(entry.red, red) +
                         AbsoluteDifference(entry.green, green) +
                         AbsoluteDifference(entry.blue, blue);
    if (distance < best_distance) {
      best_distance = distance;
      best_index = static_cast<std::uint8_t>(i);
    }
  }
  return best_index;
}

void NearestIndexSearch::IndexBgrPixels(const std::uint8_t* bgr,
                                        std::size_t count,
                                        std::uint8_t* indexes) const {
  for (std::size_t i = 0; i < count; ++i, bgr += 3) {
    indexes[i] = FindNearestIndex(palette_, bgr[2], bgr[1], bgr[0]);
  }
}
