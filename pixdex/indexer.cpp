#include "pixdex/indexer.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <thread>

#include "platform/processors.h"

namespace {

// Indexes rows `first` to `end - 1` from the top as one run of their stored
// pixels, then puts rows stored bottom row first back top row first.
void IndexBand(const TgaHeader& header, std::uint8_t* pixels,
               const NearestIndexSearch& search, std::uint8_t* indexes,
               std::uint64_t picture_pixels, std::uint32_t first,
               std::uint32_t end) {
  if (first >= end) return;
  for (std::uint32_t y = first; y < end; ++y) {
    TgaRowToLeftToRight(header, pixels + TgaRowOffset(header, y));
  }
  const std::uint64_t width = header.width;
  const std::uint64_t rows = end - first;
  std::uint8_t* band = indexes + width * first;
  search.IndexBgrPixels(pixels + TgaRowsOffset(header, first, end),
                        width * rows, band, picture_pixels);
  if (!TgaStoredTopRowFirst(header)) {
    for (std::uint64_t r = 0; r < rows / 2; ++r) {
      std::swap_ranges(band + width * r, band + width * (r + 1),
                       band + width * (rows - 1 - r));
    }
  }
}

}  // namespace

unsigned IndexingThreads(std::uint64_t pixels, std::uint32_t rows,
                         unsigned threads) {
  const std::uint64_t paying =
      std::min<std::uint64_t>(pixels / kPixelsPerThread, rows);
  if (paying <= 1) return 1;
  // Asked only now: finding out costs a system call.
  if (threads == 0) threads = UsableProcessorCount();
  return static_cast<unsigned>(std::max<std::uint64_t>(
      1, std::min<std::uint64_t>(threads, paying)));
}

void IndexTgaPicture(const TgaHeader& header, std::uint8_t* pixels,
                     const NearestIndexSearch& search, std::uint8_t* indexes,
                     unsigned threads, std::uint64_t picture_pixels) {
  const std::uint32_t height = header.height;
  const std::uint64_t count = std::uint64_t{header.width} * height;
  if (picture_pixels == 0) picture_pixels = count;
  const unsigned bands = IndexingThreads(count, height, threads);
  const auto band_start = [&](unsigned band) {
    return static_cast<std::uint32_t>(std::uint64_t{height} * band / bands);
  };
  // Without room for the threads, or without a thread to be had for a band,
  // the calling thread does the work itself.
  std::unique_ptr<std::thread[]> workers(new (std::nothrow)
                                             std::thread[bands - 1]);
  for (unsigned band = 1; band < bands; ++band) {
    const std::uint32_t first = band_start(band);
    const std::uint32_t end = band_start(band + 1);
    bool started = false;
    if (workers) {
      try {
        workers[band - 1] =
            std::thread(IndexBand, std::cref(header), pixels, std::cref(search),
                        indexes, picture_pixels, first, end);
        started = true;
      } catch (...) {
      }
    }
    if (!started) {
      IndexBand(header, pixels, search, indexes, picture_pixels, first, end);
    }
  }
  IndexBand(header, pixels, search, indexes, picture_pixels, 0, band_start(1));
  for (unsigned band = 1; workers && band < bands; ++band) {
    if (workers[band - 1].joinable()) workers[band - 1].join();
  }
}
