// Indexing a picture a strip of rows at a time: the stored rows of one strip
// are read from the TGA file, indexed and written to the LMP picture before
// the next strip's rows take their place, so that the memory a run takes
// does not grow with the picture. While one strip is indexed, the next one
// is read.
//
// A strip is whole rows, at least one, of at most StripPixelsFor(header)
// pixels, held twice over as 3-byte pixels and 1-byte indexes: 32 MiB at the
// most, for a picture of any size.
#ifndef PIXDEX_STRIPS_H_
#define PIXDEX_STRIPS_H_

#include <cstdint>
#include <optional>

#include "files/byte_buffer.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "formats/tga.h"
#include "pixdex/nearest_colour.h"

// Strips of kLeastStripPixels to kStripPixels pixels, a power of two:
// enough for each of the run's indexing threads to get a share that pays
// for itself, and no more, so that a run on fewer processors takes less
// memory and finds more of its strips in the processor's caches.
constexpr std::uint64_t kLeastStripPixels = std::uint64_t{1} << 20;
constexpr std::uint64_t kStripPixels = std::uint64_t{1} << 22;

// The strip size for a picture with this header, from the number of
// threads that will index it (which asks the system only for a picture
// large enough to share out).
std::uint64_t StripPixelsFor(const TgaHeader& header);

class PictureStrips {
 public:
  // The buffers for the strips of a picture with this header, of at most
  // `strip_pixels` pixels each; nothing when they cannot be had. A picture
  // of one strip takes one set of buffers of its own size.
  static std::optional<PictureStrips> Allocate(
      const TgaHeader& header, std::uint64_t strip_pixels);

  // The rows in every strip but perhaps the last.
  std::uint32_t rows_per_strip() const { return rows_per_strip_; }

  // Writes the whole LMP picture into `output`: its header, then the
  // indexes of every strip, top row first, each strip's pixel rows read
  // from `input` (a TGA file that holds the whole pixel block) just before
  // they are needed. False when a read fails; a failed write ends it early
  // too, and the output's commit then fails.
  bool WriteLmp(InputFile& input, const NearestIndexSearch& search,
                OutputFile& output);

 private:
  // One strip's pixel rows as stored and their indexes as the LMP holds
  // them.
  struct Buffers {
    ByteBuffer pixels;
    ByteBuffer indexes;
  };

  PictureStrips(const TgaHeader& header, std::uint32_t rows_per_strip,
                Buffers first, std::optional<Buffers> second)
      : header_(header),
        rows_per_strip_(rows_per_strip),
        first_(std::move(first)),
        second_(std::move(second)) {}

  TgaHeader header_;
  std::uint32_t rows_per_strip_;
  Buffers first_;
  std::optional<Buffers> second_;  // only for a picture of several strips
};

#endif  // PIXDEX_STRIPS_H_
