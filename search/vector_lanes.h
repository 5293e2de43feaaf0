// Eight signed 16-bit lanes in one 128-bit vector, written with the vector
// extensions of GCC and Clang, which compile them to SSE2 on x86-64, to NEON
// on ARM and to whatever the target offers elsewhere. Every distance, 0 to
// 765, fits a lane, and signed 16-bit arithmetic, shifts and comparisons
// are what every 128-bit vector unit offers. Lanes are only ever filled and
// read one whole number at a time, so the byte order of the machine plays
// no part.
#ifndef SEARCH_VECTOR_LANES_H_
#define SEARCH_VECTOR_LANES_H_

#include <cstdint>
#include <cstring>

namespace vector_lanes {

typedef std::int16_t Lanes __attribute__((vector_size(16)));
constexpr int kLanesPerVector = 8;

inline Lanes Broadcast(int value) {
  return Lanes{} + static_cast<std::int16_t>(value);
}

inline Lanes Min(Lanes a, Lanes b) { return a < b ? a : b; }
inline Lanes Max(Lanes a, Lanes b) { return a > b ? a : b; }

// True when any lane is not 0.
inline bool AnyLaneSet(Lanes lanes) {
  std::uint64_t words[2];
  std::memcpy(words, &lanes, sizeof words);
  return (words[0] | words[1]) != 0;
}

}  // namespace vector_lanes

#endif  // SEARCH_VECTOR_LANES_H_
