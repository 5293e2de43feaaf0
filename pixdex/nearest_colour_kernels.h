// The search kernels behind NearestIndexSearch: many pixels at once against
// a list of palette entries, one entry after another.
//
// Every kernel keeps, for each pixel, the best distance so far and its
// index, starting from distance 765 and index 255, and replaces them only
// when an entry is strictly nearer, over the listed entries in increasing
// index order: the lowest index among the nearest entries wins, exactly as
// in the plain scan over entries 0 to 254. The list may leave out only
// entries that cannot be the answer for any pixel given to the kernel (see
// NearestIndexSearch); the full list is entries 0 to 254.
//
// A batch stops early once every pixel in it has met an exact match, since
// no later entry can then replace any result. The kernels look at this
// after every kEntriesBetweenChecks entries.
//
// Saturate, then exact: the AVX2 kernel first sums distances with unsigned
// saturation in bytes, so that they stop at 255. That changes no result for
// a pixel whose nearest entry lies closer than 255: entries at 255 or more
// can never be strictly nearer than it. If any pixel of a batch is left at
// 255, no listed entry came closer than that, and the batch is searched
// again with exact distances in 16-bit lanes.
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

// How many entries are compared between two looks at whether every pixel
// of a batch has met an exact match.
constexpr int kEntriesBetweenChecks = 8;

// The palette laid out for the kernels: one plane per channel. The "wide"
// planes repeat each byte four times in a 32-bit word, so that a single
// 32-bit broadcast load fills a register with it. Entry 255 is zero and
// never read.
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

// The entries a kernel compares, in increasing index order.
struct EntryList {
  const std::uint8_t* entries;
  int count;  // 1 to 255
};

// A kernel: indexes `count` pixels stored blue, green, red, 3 bytes each,
// against the entries of `list`. Returns how many batches it searched and
// how many entry comparisons those took in all (one comparison compares one
// entry with a whole batch), so that a caller can tell how soon batches
// stopped early.
struct KernelWork {
  std::size_t batches = 0;
  std::size_t comparisons = 0;
};
using KernelFunction = KernelWork (*)(const SearchPalette& palette,
                                      EntryList list, const std::uint8_t* bgr,
                                      std::size_t count, std::uint8_t* indexes);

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

// One pixel at a time in plain C++: the plain scan over the listed entries.
KernelWork IndexBgrPixelsPlain(const SearchPalette& palette, EntryList list,
                               const std::uint8_t* bgr, std::size_t count,
                               std::uint8_t* indexes);

// Batches of 16 pixels in 128-bit vectors of 16-bit lanes, written with the
// compiler's vector extensions: SSE2 on x86-64, NEON on ARM, whatever the
// target offers elsewhere.
KernelWork IndexBgrPixelsPortable(const SearchPalette& palette, EntryList list,
                                  const std::uint8_t* bgr, std::size_t count,
                                  std::uint8_t* indexes);

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define PIXDEX_HAVE_X86_KERNELS 1

bool CpuHasAvx2();

// Batches of 32 pixels in 256-bit registers, one byte a channel, saturated
// then exact. Only to be called when CpuHasAvx2().
KernelWork IndexBgrPixelsAvx2(const SearchPalette& palette, EntryList list,
                              const std::uint8_t* bgr, std::size_t count,
                              std::uint8_t* indexes);
#endif

#endif  // PIXDEX_NEAREST_COLOUR_KERNELS_H_
