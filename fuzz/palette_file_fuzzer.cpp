// Fuzzes the palette file reader and the swatch drawn from a palette: entry
// i is bytes 3i to 3i + 2 as red, green, blue; the first 768 bytes are read
// and a shorter file is refused; the 786-byte swatch TGA holds the entries
// bottom row first, blue, green, red, and gives the palette back.
//
// The input is a whole palette file, of any length.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "files/input_file.h"
#include "formats/palette_file.h"
#include "formats/swatch.h"
#include "formats/tga.h"
#include "fuzz/require.h"
#include "tests/file_bytes.h"
#include "tests/scratch_directory.h"

namespace {

void CheckDecoding(const PaletteFileBytes& bytes, const Palette& palette) {
  for (std::size_t i = 0; i < kPaletteEntries; ++i) {
    Require(palette[i] == Rgb{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]},
            "entry i is bytes 3i, 3i + 1, 3i + 2 as red, green, blue");
  }
  Require(EncodePaletteFile(palette) == bytes, "encoding gives the bytes back");
}

void CheckSwatch(const Palette& palette) {
  SwatchTga swatch = DrawSwatchTga(palette);
  const std::string header(swatch.begin(), swatch.begin() + kTgaHeaderSize);
  Require(header == TgaHeaderOf(16, 16),
          "the swatch's header is type 2, 16 x 16, depth 24, all else 0");
  const TgaLayout layout(header);
  for (unsigned y = 0; y < 16; ++y) {
    for (unsigned c = 0; c < 16; ++c) {
      const Rgb& entry = palette[16 * y + c];
      const std::uint8_t* bgr = &swatch[layout.PixelAt(y, c)];
      Require(bgr[0] == entry.blue && bgr[1] == entry.green &&
                  bgr[2] == entry.red,
              "entry 16y + c is stored at 48 (15 - y) + 3c, blue, green, red");
    }
  }
  TgaHeaderBytes header_bytes{};
  std::copy(swatch.begin(), swatch.begin() + kTgaHeaderSize,
            header_bytes.begin());
  SwatchPixelBlock pixels{};
  std::copy(swatch.begin() + kTgaHeaderSize, swatch.end(), pixels.begin());
  Require(PaletteFromSwatch(DecodeTgaHeader(header_bytes), pixels) == palette,
          "the swatch gives the palette back");
}

void CheckFileReading(const ScratchDir& directory,
                      const Palette& expected, const std::uint8_t* data,
                      std::size_t size) {
  directory.Write("palette.lmp", data, size);
  std::optional<InputFile> file =
      InputFile::Open(directory.PathOf("palette.lmp").c_str());
  Require(file.has_value(), "a regular file opens");
  PaletteFileBytes read_bytes{};
  const bool read = file->ReadAt(0, read_bytes.data(), read_bytes.size());
  Require(read == (size >= kPaletteFileSize),
          "a palette file is read when it has at least 768 bytes");
  if (read) {
    Require(DecodePaletteFile(read_bytes) == expected,
            "the first 768 bytes are the palette");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static const ScratchDir directory;

  PaletteFileBytes bytes{};
  std::copy(data, data + std::min(size, bytes.size()), bytes.begin());
  const Palette palette = DecodePaletteFile(bytes);
  CheckDecoding(bytes, palette);
  CheckSwatch(palette);
  CheckFileReading(directory, palette, data, size);
  return 0;
}
