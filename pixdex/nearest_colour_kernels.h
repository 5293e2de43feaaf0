// The batch searches behind NearestIndexSearch: many pixels at once against
// one palette entry after another.
//
// Every batch search keeps, for each pixel, the best distance so far and its
// index, starting from distance 765 and index 255, and replaces them only
// when an entry is strictly nearer, over entries 0 to 254 in order: the
// lowest index among the nearest entries wins, exactly as in the plain scan.
// A batch stops early once every pixel in it has met an exact match, since
// no later entry can then replace any result.
#ifndef PIXDEX_NEAREST_COLOUR_KERNELS_H_
#define PIXDEX_NEAREST_COLOUR_KERNELS_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "formats/palette.h"

// Entries 0 to 254 are searched; 255 is only the answer of last resort.
constexpr int kSearchedEntries = 255;
constexpr int kFarthest = 3 * 255;
constexpr std::uint8_t kLastResortIndex = 255;

// The palette laid out for batch searches: one plane per channel. The
// "wide" planes repeat each byte four times in a 32-bit word, so that a
// single 32-bit broadcast load fills a register with it. Entry 255 is zero
// and never read.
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

// A byte shuffle (the control of a 16-byte table look-up) that gathers one
// channel of 16 pixels stored blue, green, red: `channel` 0 is blue, 1 green
// and 2 red. The 48 stored bytes come in three pieces of 16; the control for
// `piece` moves the channel's bytes found in that piece to their pixel's
// position and sets every other position to 0x80, which makes it zero.
// OR-ing the three shuffled pieces gives the channel of pixels 0 to 15.
using ShuffleControl = std::array<std::uint8_t, 16>;

constexpr ShuffleControl DeinterleaveControl(int channel, int piece) {
  ShuffleControl control{};
  for (int pixel = 0; pixel < 16; ++pixel) {
    const int stored = 3 * pixel + channel - 16 * piece;
    control[pixel] =
        static_cast<std::uint8_t>(stored >= 0 && stored < 16 ? stored : 0x80);
  }
  return control;
}

// Each indexes `count` pixels stored blue, green, red, 3 bytes each.
void IndexBgrPixelsPortable(const SearchPalette& palette,
                            const std::uint8_t* bgr, std::size_t count,
                            std::uint8_t* indexes);

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define PIXDEX_HAVE_X86_SEARCH 1

bool CpuHasAvx2();
bool CpuHasAvx512bw();

// Only to be called when CpuHasAvx2().
void IndexBgrPixelsAvx2(const SearchPalette& palette, const std::uint8_t* bgr,
                        std::size_t count, std::uint8_t* indexes);
// Only to be called when CpuHasAvx512bw().
void IndexBgrPixelsAvx512(const SearchPalette& palette, const std::uint8_t* bgr,
                          std::size_t count, std::uint8_t* indexes);
#endif

#endif  // PIXDEX_NEAREST_COLOUR_KERNELS_H_
