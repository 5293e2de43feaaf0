/*
 * Decodes and encodes TGA headers, locates rows in the pixel block and draws indexed pictures as
 * 24-bit TGA. Callers count rows from the top; TgaRowOffset turns that into the stored position,
 * and TgaRowToLeftToRight deals with the order inside a row. Sizes and offsets are derived from
 * the header alone, so the header must be filled in before any of them is asked for.
 */
#include "formats/tga.h"

#include <algorithm>

#include "formats/little_endian.h"

namespace {

constexpr std::uint8_t kDescriptorRightToLeft = 1 << 4;
constexpr std::uint8_t kDescriptorTopRowFirst = 1 << 5;
constexpr std::uint8_t kColorMapPresent = 1;

bool StoredRightToLeft(const TgaHeader& header) {
  return (header.image_descriptor & kDescriptorRightToLeft) != 0;
}

std::uint64_t ColorMapSize(const TgaHeader& header) {
  // A length or entry size in the header counts for nothing unless the type says that a map is
  // present.
  if (header.color_map_type != kColorMapPresent) return 0;
  // Rounds up to whole bytes: 15-bit entries take (15 + 7) / 8 = 2 bytes, 24-bit entries 3.
  const std::uint64_t entry_bytes = (header.color_map_entry_size + 7u) / 8u;
  return entry_bytes * header.color_map_length;
}

std::uint64_t RowSize(const TgaHeader& header) {
  return kTgaBytesPerPixel * header.width;
}

}  // namespace

TgaHeader DecodeTgaHeader(const TgaHeaderBytes& bytes) {
  TgaHeader header;
  header.id_length = bytes[0];
  header.color_map_type = bytes[1];
  header.image_type = bytes[2];
  header.color_map_first = LoadLittleEndian16(&bytes[3]);
  header.color_map_length = LoadLittleEndian16(&bytes[5]);
  header.color_map_entry_size = bytes[7];
  header.x_origin = LoadLittleEndian16(&bytes[8]);
  header.y_origin = LoadLittleEndian16(&bytes[10]);
  header.width = LoadLittleEndian16(&bytes[12]);
  header.height = LoadLittleEndian16(&bytes[14]);
  header.pixel_depth = bytes[16];
  header.image_descriptor = bytes[17];
  return header;
}

TgaHeaderBytes EncodeTgaHeader(const TgaHeader& header) {
  TgaHeaderBytes bytes{};
  bytes[0] = header.id_length;
  bytes[1] = header.color_map_type;
  bytes[2] = header.image_type;
  StoreLittleEndian16(header.color_map_first, &bytes[3]);
  StoreLittleEndian16(header.color_map_length, &bytes[5]);
  bytes[7] = header.color_map_entry_size;
  StoreLittleEndian16(header.x_origin, &bytes[8]);
  StoreLittleEndian16(header.y_origin, &bytes[10]);
  StoreLittleEndian16(header.width, &bytes[12]);
  StoreLittleEndian16(header.height, &bytes[14]);
  bytes[16] = header.pixel_depth;
  bytes[17] = header.image_descriptor;
  return bytes;
}

std::uint64_t TgaPixelBlockOffset(const TgaHeader& header) {
  // An id of 10 bytes and a map of 256 24-bit entries put the pixels at 18 + 10 + 768 = 796.
  return kTgaHeaderSize + header.id_length + ColorMapSize(header);
}

std::uint64_t TgaPixelBlockSize(const TgaHeader& header) {
  // RowSize is 64 bits wide, which the product needs: 65535 x 65535 pixels take 12884508675 bytes.
  return RowSize(header) * header.height;
}

bool TgaFileHoldsPixelBlock(const TgaHeader& header, std::uint64_t file_size) {
  return file_size >= TgaFileSize(header);
}

bool TgaStoredTopRowFirst(const TgaHeader& header) {
  return (header.image_descriptor & kDescriptorTopRowFirst) != 0;
}

std::uint64_t TgaRowOffset(const TgaHeader& header,
                           std::uint32_t row_from_top) {
  // `row_from_top` must be below the height, or the unsigned subtraction wraps. With height 10 and
  // the bottom row first, row 2 is stored row 7.
  const std::uint64_t stored_row = TgaStoredTopRowFirst(header)
                                       ? row_from_top
                                       : header.height - 1u - row_from_top;
  return RowSize(header) * stored_row;
}

std::uint64_t TgaRowsOffset(const TgaHeader& header, std::uint32_t first,
                            std::uint32_t end) {
  // The range is `first` up to but not including `end`, and must not be empty. Bottom row first,
  // its last row has the lowest offset: for height 10, rows 2 to 4 are stored rows 7 to 5, so the
  // block begins at stored row 5.
  return std::min(TgaRowOffset(header, first), TgaRowOffset(header, end - 1));
}

void TgaRowToLeftToRight(const TgaHeader& header, std::uint8_t* row) {
  // With width 0, `right` would otherwise start before the row.
  if (!StoredRightToLeft(header) || header.width < 2) return;
  std::uint8_t* left = row;
  std::uint8_t* right = row + RowSize(header) - kTgaBytesPerPixel;
  // Swaps whole pixels, which keeps blue, green and red in order within each. An odd width leaves
  // the middle pixel in place, where the two pointers meet.
  for (; left < right; left += kTgaBytesPerPixel, right -= kTgaBytesPerPixel) {
    std::swap_ranges(left, left + kTgaBytesPerPixel, right);
  }
}

TgaHeader WrittenTgaHeader(std::uint16_t width, std::uint16_t height) {
  TgaHeader header;
  header.image_type = kTgaUncompressedTrueColor;
  header.width = width;
  header.height = height;
  header.pixel_depth = kTgaDepth24;
  return header;
}

TgaHeader WrittenTopRowFirstTgaHeader(std::uint16_t width,
                                      std::uint16_t height) {
  TgaHeader header = WrittenTgaHeader(width, height);
  // Sets the whole descriptor, so the right-to-left bit is clear.
  header.image_descriptor = kDescriptorTopRowFirst;
  return header;
}

std::uint64_t TgaFileSize(const TgaHeader& header) {
  return TgaPixelBlockOffset(header) + TgaPixelBlockSize(header);
}

void DrawIndexesAsBgr(const std::uint8_t* indexes, std::uint64_t count,
                      const Palette& palette, std::uint8_t* bgr) {
  for (std::uint64_t i = 0; i < count; ++i, bgr += kTgaBytesPerPixel) {
    // A one-byte index cannot exceed 255, so it stays within the 256 entries.
    const Rgb& colour = palette[indexes[i]];
    bgr[0] = colour.blue;
    bgr[1] = colour.green;
    bgr[2] = colour.red;
  }
}

// `file` must have room for TgaFileSize(header) bytes, and `indexes` must hold width * height
// entries, top row first. Any id or colour map space the header declares is skipped, not filled.
void DrawIndexedTga(const TgaHeader& header, const std::uint8_t* indexes,
                    const Palette& palette, std::uint8_t* file) {
  const TgaHeaderBytes header_bytes = EncodeTgaHeader(header);
  std::copy(header_bytes.begin(), header_bytes.end(), file);
  std::uint8_t* pixels = file + TgaPixelBlockOffset(header);
  for (std::uint32_t y = 0; y < header.height; ++y) {
    std::uint8_t* row = pixels + TgaRowOffset(header, y);
    DrawIndexesAsBgr(indexes + std::uint64_t{header.width} * y, header.width,
                     palette, row);
    // Reversing is its own inverse: this stores a row right to left.
    TgaRowToLeftToRight(header, row);
  }
}
