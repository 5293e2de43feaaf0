// Turning a TGA pixel block into the index bytes of an LmpPicture.
#ifndef PIXDEX_INDEXER_H_
#define PIXDEX_INDEXER_H_

#include <cstdint>

#include "formats/tga.h"
#include "search/search.h"

// Writes width * height indexes, top row first and left to right, whatever
// the order in which the rows and pixels are stored. Rows stored right to
// left are reordered in `pixels` on the way.
//
// The rows are shared out in bands among up to `threads` threads (0: one
// for each processor this process may run on); the bytes are the same
// whatever the number. Pictures too small for a thread to pay use fewer,
// down to the calling thread alone. The rows may be a strip of a picture of
// `picture_pixels` pixels (0: they are the whole picture), whose size
// chooses the search's route.
void IndexTgaPicture(const TgaHeader& header, std::uint8_t* pixels,
                     const NearestIndexSearch& search, std::uint8_t* indexes,
                     unsigned threads = 0, std::uint64_t picture_pixels = 0);

// Each thread gets at least this many pixels: starting a thread and
// working out the cells for its first pixels costs about as much as
// searching them.
constexpr std::uint64_t kPixelsPerThread = std::uint64_t{1} << 18;

// The number of threads IndexTgaPicture uses for a picture of `pixels`
// pixels in `rows` rows when allowed `threads` (0: one for each processor
// this process may run on).
unsigned IndexingThreads(std::uint64_t pixels, std::uint32_t rows,
                         unsigned threads);

#endif  // PIXDEX_INDEXER_H_
