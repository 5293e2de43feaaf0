// Turning a TGA pixel block into the index bytes of an LmpPicture.
#ifndef PIXDEX_INDEXER_H_
#define PIXDEX_INDEXER_H_

#include <cstdint>

#include "formats/tga.h"
#include "search/search.h"

// Writes width * height indexes, top row first and left to right, however
// stored (rows stored right to left are reversed in `pixels`), in bands on
// up to `threads` threads (0: one a processor), as many as pay. The rows may
// be a strip of a picture of `picture_pixels` (0: they are the picture),
// whose size chooses the search's route.
void IndexTgaPicture(const TgaHeader& header, std::uint8_t* pixels,
                     const NearestIndexSearch& search, std::uint8_t* indexes,
                     unsigned threads = 0, std::uint64_t picture_pixels = 0);

// Each thread's least share: starting it costs about as much as searching it.
constexpr std::uint64_t kPixelsPerThread = std::uint64_t{1} << 18;

// The threads IndexTgaPicture uses for `pixels` in `rows` rows when allowed
// `threads` (0: one for each processor this process may run on).
unsigned IndexingThreads(std::uint64_t pixels, std::uint32_t rows,
                         unsigned threads);

#endif  // PIXDEX_INDEXER_H_
