// LmpPicture: an indexed picture, one palette index per pixel.
//
//   offset  size           field
//   0       4              width in pixels, unsigned 32-bit little-endian
//   4       4              height in pixels, unsigned 32-bit little-endian
//   8       width*height   palette indexes, one byte per pixel, top row
//                          first, left to right within a row
//
// The file stores no palette: its indexes refer to the palette in use when
// it was made. A 0 x 0 picture is the 8 bytes 00 00 00 00 00 00 00 00.
#ifndef FORMATS_LMP_PICTURE_H_
#define FORMATS_LMP_PICTURE_H_

#include <array>
#include <cstddef>
#include <cstdint>

constexpr std::size_t kLmpHeaderSize = 8;

using LmpHeaderBytes = std::array<std::uint8_t, kLmpHeaderSize>;

struct LmpHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

LmpHeader DecodeLmpHeader(const LmpHeaderBytes& bytes);

// Number of index bytes after the header: width * height.
std::uint64_t LmpPixelCount(const LmpHeader& header);

// True when a file of `file_size` bytes holds the header and every index.
// An LMP file is exactly LmpFileSize bytes long.
bool LmpFileHoldsPixels(const LmpHeader& header, std::uint64_t file_size);

// Size of the whole file: header and width * height index bytes.
std::uint64_t LmpFileSize(std::uint32_t width, std::uint32_t height);

// Where the indexes of row `row` (0 the top) begin in the file.
std::uint64_t LmpRowOffset(std::uint32_t width, std::uint32_t row);

// Stores width and height into the first 8 bytes of `file`.
void EncodeLmpHeader(std::uint32_t width, std::uint32_t height,
                     std::uint8_t* file);

#endif  // FORMATS_LMP_PICTURE_H_
