// The search kernels: many pixels at once against a list of palette
// entries, one entry after another.
//
// Every kernel keeps, for each pixel, the best distance so far and its
// index, starting from distance 765 and index 255, and replaces them only
// when an entry is strictly nearer, over the listed entries in increasing
// index order: the lowest index among the nearest entries wins, exactly as
// in the plain scan over entries 0 to 254. The list may leave out only
// entries that cannot be the answer for any pixel given to the kernel (see
// search/cells.h); the full list is entries 0 to 254.
//
// A batch stops early once every pixel in it has met an exact match, since
// no later entry can then replace any result.
//
// Saturate, then exact: the AVX2 kernels first sum distances with unsigned
// saturation in bytes, so that they stop at 255. That changes no result for
// a pixel whose nearest entry lies closer than 255: entries at 255 or more
// can never be strictly nearer than it. If any pixel is left at 255, no
// listed entry came closer than that, and it is searched again with exact
// distances.
#ifndef SEARCH_KERNELS_H_
#define SEARCH_KERNELS_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "search/search_palette.h"

// Entries compared between two looks at whether a batch is all exact.
constexpr int kEntriesBetweenChecks = 8;

// The entries a kernel compares, in increasing index order.
struct EntryList {
  const std::uint8_t* entries;
  int count;  // 1 to 255
};

// What a kernel did: one comparison compares one entry with a whole batch.
struct KernelWork {
  std::size_t batches = 0;
  std::size_t comparisons = 0;
};

// Indexes `count` pixels stored blue, green, red against `list`.
using KernelFunction = KernelWork (*)(const SearchPalette& palette,
                                      EntryList list, const std::uint8_t* bgr,
                                      std::size_t count, std::uint8_t* indexes);

struct CellCandidates;
struct FineCellGroups;

// Indexes `count` pixels, each against its own fine cell's candidates.
using FineCellKernel = void (*)(const SearchPalette& palette,
                                const CellCandidates& cells,
                                const FineCellGroups& fine,
                                const std::uint8_t* bgr, std::size_t count,
                                std::uint8_t* indexes);

// The byte shuffle that moves channel `channel` (0 blue, 1 green, 2 red) of
// 16-byte piece `piece` of 16 stored pixels to each pixel's place, 0x80
// (zero) elsewhere: the three pieces' shuffles OR-ed give the channel.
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

// One pixel at a time in plain C++.
KernelWork IndexBgrPixelsPlain(const SearchPalette& palette, EntryList list,
                               const std::uint8_t* bgr, std::size_t count,
                               std::uint8_t* indexes);

// Batches of 16 pixels in 128-bit vectors of 16-bit lanes.
KernelWork IndexBgrPixelsPortable(const SearchPalette& palette, EntryList list,
                                  const std::uint8_t* bgr, std::size_t count,
                                  std::uint8_t* indexes);

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define SEARCH_HAVE_X86_KERNELS 1

bool CpuHasAvx2();

// Batches of 32 pixels, a byte a channel, saturated then exact; AVX2 only.
KernelWork IndexBgrPixelsAvx2(const SearchPalette& palette, EntryList list,
                              const std::uint8_t* bgr, std::size_t count,
                              std::uint8_t* indexes);

// A pixel at a time against 16 of its fine cell's candidates; AVX2 only.
void IndexBgrPixelsByFineCellsAvx2(const SearchPalette& palette,
                                   const CellCandidates& cells,
                                   const FineCellGroups& fine,
                                   const std::uint8_t* bgr, std::size_t count,
                                   std::uint8_t* indexes);
#endif

#endif  // SEARCH_KERNELS_H_
