// The nearest-entry rule by which pixdex indexes a colour, worked out one
// entry at a time, for tests to compare the programs' bytes with.
#ifndef TESTS_NEAREST_ENTRY_H_
#define TESTS_NEAREST_ENTRY_H_

#include <cstdlib>
#include <string>

// The lowest index among the entries 0 to 254 of `palette` (a palette
// file's bytes) nearest to the colour, by the sum of the three channel
// differences; 255 only when every one of them is 765 away.
inline char NearestIndexByTheRule(const std::string& palette, int red,
                                  int green, int blue) {
  int best = 765;
  int best_index = 255;
  for (int i = 0; i < 255; ++i) {
    const auto channel = [&](int c) {
      return static_cast<int>(static_cast<unsigned char>(palette[3 * i + c]));
    };
    const int distance = std::abs(channel(0) - red) +
                         std::abs(channel(1) - green) +
                         std::abs(channel(2) - blue);
    if (distance < best) {
      best = distance;
      best_index = i;
    }
  }
  return static_cast<char>(best_index);
}

#endif  // TESTS_NEAREST_ENTRY_H_
