// The palette as the kernels read it, one plane per channel.
#ifndef SEARCH_SEARCH_PALETTE_H_
#define SEARCH_SEARCH_PALETTE_H_

#include <array>
#include <cstdint>

#include "formats/palette.h"

// Entries 0 to 254 are searched; 255 is only the answer of last resort.
constexpr int kSearchedEntries = 255;
constexpr int kFarthest = 3 * 255;
constexpr std::uint8_t kLastResortIndex = 255;

// The "wide" planes repeat each byte four times in a 32-bit word, so that
// one 32-bit broadcast fills a register with it. Entry 255 is zero, never
// read.
struct SearchPalette {
  std::array<std::uint8_t, kPaletteEntries> red;
  std::array<std::uint8_t, kPaletteEntries> green;
  std::array<std::uint8_t, kPaletteEntries> blue;
  std::array<std::uint32_t, kPaletteEntries> wide_red;
  std::array<std::uint32_t, kPaletteEntries> wide_green;
  std::array<std::uint32_t, kPaletteEntries> wide_blue;
  std::array<std::uint32_t, kPaletteEntries> wide_index;
};

SearchPalette MakeSearchPalette(const Palette& palette);

#endif  // SEARCH_SEARCH_PALETTE_H_
