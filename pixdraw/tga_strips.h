// Drawing an LMP picture as a TGA a strip of rows at a time: the indexes of
// a strip are read, drawn in their colours and appended to the output, so
// that a run takes the same small memory whatever the size of the picture.
// The TGA stores its rows top row first, as the LMP does, so the strips are
// read and written in one pass, in order, into a file, a device or a pipe.
#ifndef PIXDRAW_TGA_STRIPS_H_
#define PIXDRAW_TGA_STRIPS_H_

#include <cstdint>
#include <optional>

#include "files/byte_buffer.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "formats/lmp_picture.h"
#include "formats/palette.h"

// Pixels of a strip: whole rows, as many as fit (one row when a row is
// longer): 1 MiB of buffers at most, 256 KiB of indexes and 768 KiB of
// colours, besides a row of 65535 pixels.
constexpr std::uint64_t kDrawStripPixels = std::uint64_t{1} << 18;

class TgaStrips {
 public:
  // The buffers of a strip of the picture that `header` describes (one that
  // fits a TGA). Nothing when they cannot be had.
  static std::optional<TgaStrips> Allocate(
      const LmpHeader& header, std::uint64_t strip_pixels = kDrawStripPixels);

  // Writes the TGA of the picture, stored top row first, into `output`: its
  // header, then each strip of rows of `input`'s indexes in the colours of
  // `palette`. False when the indexes could not be read; a write that fails
  // leaves the output failed, for its commit to report.
  bool WriteTga(InputFile& input, const Palette& palette, OutputFile& output);

 private:
  TgaStrips(const LmpHeader& header, std::uint32_t strip_rows,
            ByteBuffer indexes, ByteBuffer bgr)
      : header_(header),
        strip_rows_(strip_rows),
        indexes_(std::move(indexes)),
        bgr_(std::move(bgr)) {}

  LmpHeader header_;
  std::uint32_t strip_rows_;
  ByteBuffer indexes_;
  ByteBuffer bgr_;
};

#endif  // PIXDRAW_TGA_STRIPS_H_
