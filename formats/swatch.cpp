#include "formats/swatch.h"

#include <algorithm>

Palette PaletteFromSwatch(const TgaHeader& header, SwatchPixelBlock& pixels) {
  // Only the header's orientation counts: the block is 16 x 16 whatever
  // size the header gives, so no row can fall outside it.
  TgaHeader swatch = header;
  swatch.width = kSwatchSide;
  swatch.height = kSwatchSide;
  Palette palette{};
  for (std::uint32_t y = 0; y < kSwatchSide; ++y) {
    std::uint8_t* row = pixels.data() + TgaRowOffset(swatch, y);
    TgaRowToLeftToRight(swatch, row);
    for (std::uint32_t c = 0; c < kSwatchSide; ++c) {
      const std::uint8_t* bgr = row + kTgaBytesPerPixel * c;
      palette[kSwatchSide * y + c] = Rgb{bgr[2], bgr[1], bgr[0]};
    }
  }
  return palette;
}

SwatchTga DrawSwatchTga(const Palette& palette) {
  TgaHeader header;
  header.image_type = kTgaUncompressedTrueColor;
  header.width = kSwatchSide;
  header.height = kSwatchSide;
  header.pixel_depth = kTgaDepth24;

  SwatchTga file{};
  const TgaHeaderBytes header_bytes = EncodeTgaHeader(header);
  std::copy(header_bytes.begin(), header_bytes.end(), file.begin());
  std::uint8_t* pixels = file.data() + kTgaHeaderSize;
  for (std::uint32_t y = 0; y < kSwatchSide; ++y) {
    std::uint8_t* row = pixels + TgaRowOffset(header, y);
    for (std::uint32_t c = 0; c < kSwatchSide; ++c) {
      const Rgb& entry = palette[kSwatchSide * y + c];
      std::uint8_t* bgr = row + kTgaBytesPerPixel * c;
      bgr[0] = entry.blue;
      bgr[1] = entry.green;
      bgr[2] = entry.red;
    }
  }
  return file;
}
