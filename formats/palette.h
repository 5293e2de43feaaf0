// The colour types that the programs share.
#ifndef FORMATS_PALETTE_H_
#define FORMATS_PALETTE_H_

#include <array>
#include <cstddef>
#include <cstdint>

// One colour: red, green and blue, one unsigned byte each.
struct Rgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

inline bool operator==(const Rgb& a, const Rgb& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
inline bool operator!=(const Rgb& a, const Rgb& b) { return !(a == b); }

constexpr std::size_t kPaletteEntries = 256;

// 256 colours, addressed by their palette index 0 to 255.
using Palette = std::array<Rgb, kPaletteEntries>;

#endif  // FORMATS_PALETTE_H_
