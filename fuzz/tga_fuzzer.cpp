// Fuzzes the TGA reader: the header fields, where the pixel block lies and
// whether a file holds it, the row order and the pixel order within a row,
// the swatch reading, and the same header and pixels read back from a file.
//
// The input is a whole TGA file. Every property is checked against what the
// format's byte layout says, worked out here from the raw bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "files/byte_buffer.h"
#include "files/input_file.h"
#include "formats/swatch.h"
#include "formats/tga.h"
#include "fuzz/require.h"
#include "tests/file_bytes.h"
#include "tests/scratch_directory.h"

namespace {

// The fuzzer keeps pictures small; a pixel block larger than this is only
// checked for its size, not read.
constexpr std::uint64_t kLargestBlockRead = std::uint64_t{1} << 24;

// The header bytes as a string, for the layout read by the format's rules.
std::string AsString(const TgaHeaderBytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

void CheckHeaderFields(const TgaHeaderBytes& bytes, const TgaHeader& header) {
  const std::string text = AsString(bytes);
  Require(header.id_length == bytes[0], "ID length is byte 0");
  Require(header.color_map_type == bytes[1], "colour map type is byte 1");
  Require(header.image_type == bytes[2], "image type is byte 2");
  Require(header.color_map_first == Le16At(text, 3),
          "first colour map entry is bytes 3-4");
  Require(header.color_map_length == Le16At(text, 5),
          "colour map length is bytes 5-6");
  Require(header.color_map_entry_size == bytes[7],
          "colour map entry size is byte 7");
  Require(header.x_origin == Le16At(text, 8), "x origin is bytes 8-9");
  Require(header.y_origin == Le16At(text, 10), "y origin is bytes 10-11");
  Require(header.width == Le16At(text, 12), "width is bytes 12-13");
  Require(header.height == Le16At(text, 14), "height is bytes 14-15");
  Require(header.pixel_depth == bytes[16], "depth is byte 16");
  Require(header.image_descriptor == bytes[17], "descriptor is byte 17");
  Require(EncodeTgaHeader(header) == bytes, "encoding gives the bytes back");
}

void CheckBlockPlacement(const TgaHeader& header, const TgaLayout& layout,
                         std::uint64_t file_size) {
  Require(TgaPixelBlockOffset(header) == layout.pixel_offset,
          "pixel block follows the header, the image ID and the colour map");
  Require(TgaPixelBlockSize(header) == layout.pixel_size,
          "pixel block is 3 * width * height bytes");
  const std::uint64_t end = layout.pixel_offset + layout.pixel_size;
  Require(TgaFileHoldsPixelBlock(header, file_size) == (file_size >= end),
          "a file holds the block when it reaches the block's end");
  Require(TgaFileHoldsPixelBlock(header, end), "the block's end is enough");
  Require(!TgaFileHoldsPixelBlock(header, end - 1), "one byte less is not");
}

// Every row that the picture shows, from the top, taken through
// TgaRowOffset and TgaRowToLeftToRight, against the stored block.
void CheckRows(const TgaHeader& header, const TgaLayout& layout,
               const std::uint8_t* block) {
  const std::uint64_t row_size = std::uint64_t{3} * layout.width;
  std::vector<std::uint8_t> row(row_size);
  for (unsigned y = 0; y < layout.height; ++y) {
    const std::uint64_t offset = TgaRowOffset(header, y);
    Require(offset == row_size * layout.StoredRow(y),
            "row y from the top is stored row y, or height - 1 - y");
    Require(offset + row_size <= layout.pixel_size, "a row lies in the block");
    std::copy(block + offset, block + offset + row_size, row.begin());
    TgaRowToLeftToRight(header, row.data());
    for (unsigned c = 0; c < layout.width; ++c) {
      Require(std::memcmp(row.data() + 3 * c,
                          block + offset + 3 * layout.StoredColumn(c), 3) == 0,
              "pixel c of a row is stored pixel c, or width - 1 - c");
    }
  }
}

// A swatch keeps the orientation bits of the fuzzed header; it is always
// 16 x 16.
void CheckSwatch(const TgaHeaderBytes& bytes, const std::uint8_t* data,
                 std::size_t size) {
  TgaHeaderBytes swatch_bytes = bytes;
  swatch_bytes[12] = 16;
  swatch_bytes[13] = 0;
  swatch_bytes[14] = 16;
  swatch_bytes[15] = 0;
  const TgaHeader header = DecodeTgaHeader(swatch_bytes);
  const TgaLayout layout(AsString(swatch_bytes));
  SwatchPixelBlock pixels{};
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint64_t at = layout.pixel_offset + i;
    pixels[i] = at < size ? data[at] : 0;
  }
  const SwatchPixelBlock stored = pixels;
  const Palette palette = PaletteFromSwatch(header, pixels);
  for (unsigned y = 0; y < 16; ++y) {
    for (unsigned c = 0; c < 16; ++c) {
      const std::uint8_t* bgr =
          &stored[layout.PixelAt(y, c) - layout.pixel_offset];
      Require(palette[16 * y + c] == Rgb{bgr[2], bgr[1], bgr[0]},
              "entry 16y + c is the pixel at column c of row y from the top");
    }
  }
}

// The same bytes as a file, read through InputFile.
void CheckFileReading(const ScratchDir& directory, const TgaHeaderBytes& bytes,
                      const TgaLayout& layout, const std::uint8_t* data,
                      std::size_t size) {
  directory.Write("in.tga", data, size);
  std::optional<InputFile> file =
      InputFile::Open(directory.PathOf("in.tga").c_str());
  Require(file.has_value(), "a regular file opens");
  Require(file->size() == size, "the file's size is known on opening");

  TgaHeaderBytes read_bytes{};
  const bool read = file->ReadAt(0, read_bytes.data(), read_bytes.size());
  Require(read == (size >= kTgaHeaderSize), "a header needs 18 bytes");
  if (!read) return;
  const TgaHeader header = DecodeTgaHeader(read_bytes);
  Require(EncodeTgaHeader(header) == bytes, "the header read is the file's");
  if (layout.pixel_size > kLargestBlockRead) return;

  std::optional<ByteBuffer> block = ByteBuffer::Allocate(layout.pixel_size);
  Require(block.has_value(), "a small block can be allocated");
  const bool holds = TgaFileHoldsPixelBlock(header, size);
  Require(file->ReadAt(TgaPixelBlockOffset(header), block->data(),
                       TgaPixelBlockSize(header)) == holds,
          "the block reads exactly when the file holds it");
  if (!holds) return;
  Require(std::equal(block->data(), block->data() + layout.pixel_size,
                     data + layout.pixel_offset),
          "the block read is the file's bytes after the colour map");
  CheckRows(header, layout, block->data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static const ScratchDir directory;

  TgaHeaderBytes bytes{};
  std::copy(data, data + std::min(size, bytes.size()), bytes.begin());
  const TgaHeader header = DecodeTgaHeader(bytes);
  const TgaLayout layout(AsString(bytes));
  CheckHeaderFields(bytes, header);
  CheckBlockPlacement(header, layout, size);
  CheckSwatch(bytes, data, size);
  CheckFileReading(directory, bytes, layout, data, size);
  return 0;
}
