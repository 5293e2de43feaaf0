#include "pixdex/strips.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "formats/lmp_picture.h"
#include "pixdex/indexer.h"

namespace {

// Whole rows of at least `strip_pixels` pixels, at least one row, and no
// more rows than the picture has.
std::uint32_t RowsPerStrip(const TgaHeader& header,
                           std::uint64_t strip_pixels) {
  const std::uint64_t width = std::max<std::uint64_t>(header.width, 1);
  const std::uint64_t rows =
      std::max<std::uint64_t>((strip_pixels + width - 1) / width, 1);
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(rows, header.height));
}

// The rows from `first` to `end - 1`, counted from the top, as a picture of
// their own: its rows are stored in the same order and direction.
TgaHeader StripHeader(const TgaHeader& header, std::uint32_t first,
                      std::uint32_t end) {
  TgaHeader strip = header;
  strip.height = static_cast<std::uint16_t>(end - first);
  return strip;
}

}  // namespace

std::optional<PictureStrips> PictureStrips::Allocate(const TgaHeader& header,
                                                     std::uint64_t strip_pixels,
                                                     unsigned threads) {
  const std::uint32_t rows = RowsPerStrip(header, strip_pixels);
  const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
  const std::uint32_t strips =
      rows == 0 ? 0 : (header.height + rows - 1) / rows;
  // More threads than strips would have nothing to do.
  const unsigned wanted =
      threads > 0 ? threads : IndexingThreads(pixels, header.height, 0);
  const unsigned indexing = std::max(1u, std::min(wanted, strips));
  const std::uint64_t stored_bytes =
      TgaPixelBlockSize(StripHeader(header, 0, rows));
  const std::uint64_t strip_bytes =
      stored_bytes + std::uint64_t{header.width} * rows;
  std::optional<ByteBuffer> buffers =
      ByteBuffer::Allocate(strip_bytes * indexing);
  if (!buffers) return std::nullopt;
  return PictureStrips(header, rows, indexing, stored_bytes,
                       std::move(*buffers));
}

bool PictureStrips::WriteLmp(InputFile& input, const NearestIndexSearch& search,
                             OutputFile& output) {
  std::uint8_t lmp_header[kLmpHeaderSize];
  EncodeLmpHeader(header_.width, header_.height, lmp_header);
  const bool at_offsets = output.TakesWritesAtOffsets();
  // A failed write is the output's to report, when it is committed.
  if (!(at_offsets ? output.WriteAt(0, lmp_header, sizeof lmp_header)
                   : output.Write(lmp_header, sizeof lmp_header))) {
    return true;
  }
  const std::uint32_t height = header_.height;
  const std::uint64_t width = header_.width;
  if (width * height == 0) return true;

  const std::uint32_t strips = (height + rows_per_strip_ - 1) / rows_per_strip_;
  const std::uint64_t strip_bytes = stored_bytes_ + width * rows_per_strip_;
  // The strips are handed out in order, so that the file is read from its
  // start to its end; a failed read or write stops every thread at its next
  // strip. Into a device or a pipe, each strip's indexes wait until those
  // of the strip before have been written.
  std::atomic<std::uint32_t> next_strip{0};
  std::atomic<bool> read_failed{false};
  std::atomic<bool> stopped{false};
  std::mutex turn_mutex;
  std::condition_variable turn_changed;
  std::uint32_t turn = 0;  // the strip whose indexes are written next
  const auto write_in_turn = [&](std::uint32_t strip, const std::uint8_t* bytes,
                                 std::size_t size) {
    std::unique_lock<std::mutex> lock(turn_mutex);
    turn_changed.wait(lock, [&] { return turn == strip || stopped; });
    if (stopped) return false;
    const bool written = output.Write(bytes, size);
    ++turn;
    turn_changed.notify_all();
    return written;
  };
  const auto stop = [&] {
    std::lock_guard<std::mutex> lock(turn_mutex);
    stopped = true;
    turn_changed.notify_all();
  };
  const auto index_strips = [&](unsigned thread) {
    std::uint8_t* const pixels = buffers_.data() + strip_bytes * thread;
    std::uint8_t* const indexes = pixels + stored_bytes_;
    while (!stopped) {
      const std::uint32_t strip = next_strip++;
      if (strip >= strips) return;
      const std::uint32_t first = strip * rows_per_strip_;
      const std::uint32_t end =
          std::min<std::uint32_t>(first + rows_per_strip_, height);
      const TgaHeader strip_header = StripHeader(header_, first, end);
      // A strip's stored rows follow each other in the file, from its top
      // row down or from its bottom row up.
      if (!input.ReadAt(
              TgaPixelBlockOffset(header_) + TgaRowsOffset(header_, first, end),
              pixels, TgaPixelBlockSize(strip_header))) {
        read_failed = true;
        stop();
        return;
      }
      IndexTgaPicture(strip_header, pixels, search, indexes, 1, width * height);
      const std::size_t size = static_cast<std::size_t>(width * (end - first));
      if (!(at_offsets
                ? output.WriteAt(LmpRowOffset(header_.width, first), indexes,
                                 size)
                : write_in_turn(strip, indexes, size))) {
        stop();
        return;
      }
    }
  };

  // The calling thread indexes strips too; without a thread to be had, it
  // indexes those the others would have.
  std::unique_ptr<std::thread[]> workers(new (std::nothrow)
                                             std::thread[threads_ - 1]);
  for (unsigned thread = 1; workers && thread < threads_; ++thread) {
    try {
      workers[thread - 1] = std::thread(index_strips, thread);
    } catch (...) {
    }
  }
  index_strips(0);
  for (unsigned thread = 1; workers && thread < threads_; ++thread) {
    if (workers[thread - 1].joinable()) workers[thread - 1].join();
  }
  return !read_failed;
}
