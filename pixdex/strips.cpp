#include "pixdex/strips.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "formats/lmp_picture.h"
#include "pixdex/indexer.h"

namespace {

// Whole rows of at most `strip_pixels` pixels, at least one row, and no
// more rows than the picture has.
std::uint32_t RowsPerStrip(const TgaHeader& header,
                           std::uint64_t strip_pixels) {
  const std::uint64_t width = std::max<std::uint64_t>(header.width, 1);
  const std::uint64_t rows = std::max<std::uint64_t>(strip_pixels / width, 1);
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

std::uint64_t StripPixelsFor(const TgaHeader& header) {
  const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
  if (pixels <= kLeastStripPixels) return kLeastStripPixels;
  const unsigned threads = IndexingThreads(std::min(pixels, kStripPixels),
                                           header.height, 0);
  // A power of two: the strips of pictures whose sides are powers of two
  // then come out all of one size.
  std::uint64_t strip_pixels = kLeastStripPixels;
  while (strip_pixels < threads * kPixelsPerThread &&
         strip_pixels < kStripPixels) {
    strip_pixels *= 2;
  }
  return strip_pixels;
}

std::optional<PictureStrips> PictureStrips::Allocate(
    const TgaHeader& header, std::uint64_t strip_pixels) {
  const std::uint32_t rows = RowsPerStrip(header, strip_pixels);
  const std::uint64_t pixels = std::uint64_t{header.width} * rows;
  const std::uint64_t stored_bytes =
      TgaPixelBlockSize(StripHeader(header, 0, rows));
  const auto allocate = [pixels, stored_bytes]() -> std::optional<Buffers> {
    std::optional<ByteBuffer> stored = ByteBuffer::Allocate(stored_bytes);
    std::optional<ByteBuffer> indexes = ByteBuffer::Allocate(pixels);
    if (!stored || !indexes) return std::nullopt;
    return Buffers{std::move(*stored), std::move(*indexes)};
  };
  std::optional<Buffers> first = allocate();
  if (!first) return std::nullopt;
  std::optional<Buffers> second;
  if (rows < header.height) {
    second = allocate();
    if (!second) return std::nullopt;
  }
  return PictureStrips(header, rows, std::move(*first), std::move(second));
}

bool PictureStrips::WriteLmp(InputFile& input, const NearestIndexSearch& search,
                             OutputFile& output) {
  std::uint8_t lmp_header[kLmpHeaderSize];
  EncodeLmpHeader(header_.width, header_.height, lmp_header);
  // A failed write is the output's to report, when it is committed.
  if (!output.Write(lmp_header, sizeof lmp_header)) return true;
  if (std::uint64_t{header_.width} * header_.height == 0) return true;

  const std::uint32_t height = header_.height;
  const auto end_of = [&](std::uint32_t first) {
    return std::min<std::uint32_t>(first + rows_per_strip_, height);
  };
  // A strip's stored rows follow each other in the file, from its top row
  // down or from its bottom row up.
  const auto read = [&](std::uint32_t first, Buffers& buffers) {
    const std::uint32_t end = end_of(first);
    const std::uint64_t offset =
        TgaPixelBlockOffset(header_) + TgaRowsOffset(header_, first, end);
    return input.ReadAt(offset, buffers.pixels.data(),
                        TgaPixelBlockSize(StripHeader(header_, first, end)));
  };
  // The threads for a whole strip, asked once; a shorter last strip may
  // take fewer.
  const unsigned threads = IndexingThreads(
      std::uint64_t{header_.width} * rows_per_strip_, rows_per_strip_, 0);
  const auto index = [&](std::uint32_t first, Buffers& buffers) {
    IndexTgaPicture(StripHeader(header_, first, end_of(first)),
                    buffers.pixels.data(), search, buffers.indexes.data(),
                    threads);
  };

  Buffers* current = &first_;
  Buffers* next = second_ ? &*second_ : nullptr;
  if (!read(0, *current)) return false;
  for (std::uint32_t first = 0; first < height; first = end_of(first)) {
    const std::uint32_t following = end_of(first);
    bool next_read = true;
    if (following < height) {
      // This strip is indexed on a thread of its own while the next one is
      // read; without a thread to be had, one after the other.
      std::thread indexing;
      try {
        indexing = std::thread([&index, first, current] {
          index(first, *current);
        });
      } catch (...) {
        index(first, *current);
      }
      next_read = read(following, *next);
      if (indexing.joinable()) indexing.join();
    } else {
      index(first, *current);
    }
    if (!output.Write(current->indexes.data(),
                      std::uint64_t{header_.width} * (following - first))) {
      return true;
    }
    if (!next_read) return false;
    std::swap(current, next);
  }
  return true;
}
