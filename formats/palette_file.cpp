/*
 * Converts between palette bytes and colours. Both loops cover all 256 entries of fixed-size
 * arrays, ending at bytes 765 to 767, so neither direction has a failure to report.
 */
#include "formats/palette_file.h"

Palette DecodePaletteFile(const PaletteFileBytes& bytes) {
  Palette palette{};
  for (std::size_t i = 0; i < kPaletteEntries; ++i) {
    palette[i] = Rgb{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
  }
  return palette;
}

PaletteFileBytes EncodePaletteFile(const Palette& palette) {
  PaletteFileBytes bytes{};
  for (std::size_t i = 0; i < kPaletteEntries; ++i) {
    bytes[3 * i] = palette[i].red;
    bytes[3 * i + 1] = palette[i].green;
    bytes[3 * i + 2] = palette[i].blue;
  }
  return bytes;
}
