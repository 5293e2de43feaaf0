// Eight signed 16-bit lanes in a 128-bit vector of GCC's and Clang's vector
// extensions (SSE2, NEON, ...); a distance, 0 to 765, fits a lane. Lanes are
// filled and read whole, so the machine's byte order plays no part.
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
