// Indexing a picture a strip of rows at a time, on threads started once for
// the run: each thread takes the next strip, reads its stored rows from the
// TGA file at their offset, indexes them and writes their indexes at their
// offset in the LMP picture, then takes the next. No one thread carries the
// reading or the writing, and each thread works in buffers of its own that
// it reuses from strip to strip, small enough to stay in the processor's
// caches: the memory a run takes does not grow with the picture, and the
// buffers are touched for the first time once, not strip after strip.
//
// A strip is whole rows, at least one: as few as hold StripPixels() pixels,
// and no more rows than the picture has.
#ifndef PIXDEX_STRIPS_H_
#define PIXDEX_STRIPS_H_

#include <cstdint>
#include <optional>

#include "files/byte_buffer.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "formats/tga.h"
#include "search/search.h"

// The pixels of a strip: its stored rows and their indexes then take 512 KiB,
// the second-level cache of many processors, and a strip is long enough for
// the search by fine cells to pay.
constexpr std::uint64_t kStripPixels = std::uint64_t{1} << 17;

class PictureStrips {
 public:
  // The buffers for the strips of a picture with this header, of at least
  // `strip_pixels` pixels each (whole rows, up to the whole picture), for
  // each of the threads that will index it: `threads` of them, or with 0 as
  // many as IndexingThreads gives on the processors this process may run
  // on; never more than there are strips. Nothing when they cannot be had.
  static std::optional<PictureStrips> Allocate(
      const TgaHeader& header, std::uint64_t strip_pixels = kStripPixels,
      unsigned threads = 0);

  // The rows in every strip but perhaps the last.
  std::uint32_t rows_per_strip() const { return rows_per_strip_; }

  // The threads that index the picture, the calling one among them.
  unsigned threads() const { return threads_; }

  // Writes the whole LMP picture into `output`: its header, then the
  // indexes of every strip at their offsets (in order, one strip after
  // another, into a device or a pipe), each strip's pixel rows read from
  // `input` (a TGA file that holds the whole pixel block). False when a
  // read fails; a failed write ends it early too, and the output's commit
  // then fails.
  bool WriteLmp(InputFile& input, const NearestIndexSearch& search,
                OutputFile& output);

 private:
  PictureStrips(const TgaHeader& header, std::uint32_t rows_per_strip,
                unsigned threads, std::uint64_t stored_bytes,
                ByteBuffer buffers)
      : header_(header),
        rows_per_strip_(rows_per_strip),
        threads_(threads),
        stored_bytes_(stored_bytes),
        buffers_(std::move(buffers)) {}

  TgaHeader header_;
  std::uint32_t rows_per_strip_;
  unsigned threads_;
  std::uint64_t stored_bytes_;  // of a whole strip's stored rows
  // For each thread in turn, a strip's stored rows and then its indexes.
  ByteBuffer buffers_;
};

#endif  // PIXDEX_STRIPS_H_
