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

#include <cstddef>
#include <cstdint>

constexpr std::size_t kLmpHeaderSize = 8;

// Size of the whole file: header and width * height index bytes.
std::uint64_t LmpFileSize(std::uint32_t width, std::uint32_t height);

// Stores width and height into the first 8 bytes of `file`.
void EncodeLmpHeader(std::uint32_t width, std::uint32_t height,
                     std::uint8_t* file);

#endif  // FORMATS_LMP_PICTURE_H_
