// TGA (Truevision TARGA), the part of the format that the suite handles:
// uncompressed 24-bit true-colour pictures.
//
// Header, the first 18 bytes:
//
//   offset  size  field                 meaning
//   0       1     id_length             bytes of image ID after the header
//   1       1     color_map_type        1 = a colour map follows the image ID
//   2       1     image_type            2 = uncompressed true-colour
//   3       2     color_map_first       first colour map index (unused here)
//   5       2     color_map_length      number of colour map entries
//   7       1     color_map_entry_size  bits per colour map entry
//   8       2     x_origin              (unused here)
//   10      2     y_origin              (unused here)
//   12      2     width                 pixels per row, unsigned 16-bit
//   14      2     height                rows, unsigned 16-bit
//   16      1     pixel_depth           bits per pixel; 24 is read and written
//   17      1     image_descriptor      bit 4: rows run right to left
//                                       bit 5: top row stored first
//
// Then, without gaps:
//
//   image ID      id_length bytes, skipped
//   colour map    when color_map_type is 1: color_map_length entries of
//                 color_map_entry_size bits rounded up to whole bytes; skipped
//   pixel block   width * height pixels of 3 bytes: blue, green, red.
//                 Rows are stored bottom row first unless descriptor bit 5 is
//                 set; pixels run left to right unless bit 4 is set.
//
// Anything after the pixel block (a footer, an extension area) is ignored.
// All numbers are little-endian.
#ifndef FORMATS_TGA_H_
#define FORMATS_TGA_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "formats/palette.h"

constexpr std::size_t kTgaHeaderSize = 18;
constexpr std::uint8_t kTgaUncompressedTrueColor = 2;
constexpr std::uint8_t kTgaDepth24 = 24;
constexpr std::size_t kTgaBytesPerPixel = 3;
// Width and height are 16-bit fields.
constexpr std::uint32_t kTgaLargestSide = 0xFFFF;

// True when both sides fit the header's 16-bit width and height fields.
constexpr bool TgaCanHoldSides(std::uint32_t width, std::uint32_t height) {
  return width <= kTgaLargestSide && height <= kTgaLargestSide;
}

struct TgaHeader {
  std::uint8_t id_length = 0;
  std::uint8_t color_map_type = 0;
  std::uint8_t image_type = 0;
  std::uint16_t color_map_first = 0;
  std::uint16_t color_map_length = 0;
  std::uint8_t color_map_entry_size = 0;
  std::uint16_t x_origin = 0;
  std::uint16_t y_origin = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t pixel_depth = 0;
  std::uint8_t image_descriptor = 0;
};

using TgaHeaderBytes = std::array<std::uint8_t, kTgaHeaderSize>;

TgaHeader DecodeTgaHeader(const TgaHeaderBytes& bytes);
TgaHeaderBytes EncodeTgaHeader(const TgaHeader& header);

// Where the pixel block starts: after the header, image ID and colour map.
std::uint64_t TgaPixelBlockOffset(const TgaHeader& header);

// Bytes of the pixel block of a 24-bit picture: 3 * width * height.
std::uint64_t TgaPixelBlockSize(const TgaHeader& header);

// True when a file of `file_size` bytes reaches the end of the pixel block.
bool TgaFileHoldsPixelBlock(const TgaHeader& header, std::uint64_t file_size);

// True when the rows are stored top row first (descriptor bit 5).
bool TgaStoredTopRowFirst(const TgaHeader& header);

// Offset in the pixel block of the row shown `row_from_top` rows from the top.
std::uint64_t TgaRowOffset(const TgaHeader& header, std::uint32_t row_from_top);

// Offset of the stored rows shown `first` to `end - 1` from the top, which lie
// together in the one order or the other; `first` is less than `end`.
std::uint64_t TgaRowsOffset(const TgaHeader& header, std::uint32_t first,
                            std::uint32_t end);

// Puts one stored row's pixels into left-to-right order, in place.
void TgaRowToLeftToRight(const TgaHeader& header, std::uint8_t* row);

// The header of the swatch chart: type 2, 24 bits, every other field 0
// (bottom row first, left to right). For 3 x 2:
//   00 00 02 00 00 00 00 00 00 00 00 00 03 00 02 00 18 00
TgaHeader WrittenTgaHeader(std::uint16_t width, std::uint16_t height);

// The header of the pictures drawn from LMPs: the same with descriptor bit 5
// set, rows stored top row first, which viewers that show the rows as stored
// without reading the descriptor also show upright. For 3 x 2:
//   00 00 02 00 00 00 00 00 00 00 00 00 03 00 02 00 18 20
TgaHeader WrittenTopRowFirstTgaHeader(std::uint16_t width,
                                      std::uint16_t height);

// Bytes of the whole file up to the end of the pixel block.
std::uint64_t TgaFileSize(const TgaHeader& header);

// Each of `count` palette indexes as the 3 bytes of its colour in a pixel
// block: blue, green, red, into `bgr`.
void DrawIndexesAsBgr(const std::uint8_t* indexes, std::uint64_t count,
                      const Palette& palette, std::uint8_t* bgr);

// Writes the TgaFileSize bytes of a picture of indexes (top row first) drawn
// in their colours, the rows in the order of `header` (a Written...Header).
void DrawIndexedTga(const TgaHeader& header, const std::uint8_t* indexes,
                    const Palette& palette, std::uint8_t* file);

#endif  // FORMATS_TGA_H_
