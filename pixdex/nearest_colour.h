// Nearest-colour search: which palette index stands for a colour.
//
// The distance between two colours is the sum of their three absolute
// channel differences (0 to 765). The result is the lowest index among the
// nearest of entries 0 to 254; entry 255 is never examined, and 255 is the
// result only when every one of entries 0 to 254 is at distance 765.
#ifndef PIXDEX_NEAREST_COLOUR_H_
#define PIXDEX_NEAREST_COLOUR_H_

#include <cstddef>
#include <cstdint>

#include "formats/palette.h"
#include "pixdex/nearest_colour_kernels.h"

// The plain scan that defines the result: entries 0 to 254 in order,
// returning at the first exact match.
std::uint8_t FindNearestIndex(const Palette& palette, std::uint8_t red,
                              std::uint8_t green, std::uint8_t blue);

// The ways of searching many pixels, from the narrowest to the widest. All
// of them give exactly the index that FindNearestIndex gives.
enum class SearchPath {
  kPlain,     // FindNearestIndex, pixel by pixel
  kPortable,  // batches of pixels in plain C++, for any compiler
  kAvx2,      // batches of 32 pixels in 256-bit registers
  kAvx512,    // batches of 64 pixels in 512-bit registers (AVX-512BW)
};

// "plain", "portable", "avx2" or "avx512".
const char* SearchPathName(SearchPath path);

// Whether this build, on this processor, can take `path`.
bool MachineSupports(SearchPath path);

// The widest path that this processor supports.
SearchPath BestSearchPath();

// The search over many pixels against one palette, giving for every pixel
// exactly the index that FindNearestIndex gives.
class NearestIndexSearch {
 public:
  // Searches along `path` when the machine supports it, else along
  // BestSearchPath().
  explicit NearestIndexSearch(const Palette& palette,
                              SearchPath path = BestSearchPath());

  // The path that this search takes.
  SearchPath path() const { return path_; }

  // Indexes `count` pixels stored blue, green, red, 3 bytes each.
  void IndexBgrPixels(const std::uint8_t* bgr, std::size_t count,
                      std::uint8_t* indexes) const;

 private:
  Palette palette_;
  SearchPalette planes_;
  SearchPath path_;
};

#endif  // PIXDEX_NEAREST_COLOUR_H_
