#include "formats/swatch.h"

#include <array>

Palette PaletteFromSwatch(const TgaHeader& header, SwatchPixelBlock& pixels) {
  // Only the orientation counts, so that no row falls outside the block.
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
  // A 16 x 16 picture whose pixel at column c of row y shows entry 16y + c.
  std::array<std::uint8_t, kPaletteEntries> entries{};
  for (std::size_t i = 0; i < kPaletteEntries; ++i) {
    entries[i] = static_cast<std::uint8_t>(i);
  }
  SwatchTga file{};
  DrawIndexedTga(WrittenTgaHeader(kSwatchSide, kSwatchSide), entries.data(),
                 palette, file.data());
  return file;
}
