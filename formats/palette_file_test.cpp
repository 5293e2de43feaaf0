#include "formats/palette_file.h"

#include <gtest/gtest.h>


namespace {

// Byte k of the file is (7 k + 3) mod 256, so entry i is made of bytes
// 3i, 3i + 1 and 3i + 2 and no two neighbouring bytes are alike.
PaletteFileBytes PatternBytes() {
  PaletteFileBytes bytes{};
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    bytes[k] = static_cast<std::uint8_t>(7 * k + 3);
  }
  return bytes;
}

Palette PatternPalette() {
  Palette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = Rgb{static_cast<std::uint8_t>(7 * (3 * i) + 3),
                     static_cast<std::uint8_t>(7 * (3 * i + 1) + 3),
                     static_cast<std::uint8_t>(7 * (3 * i + 2) + 3)};
  }
  return palette;
}

TEST(PaletteFileTest, EntryIIsRedGreenBlueAtBytes3ITo3IPlus2) {
  const Palette palette = DecodePaletteFile(PatternBytes());
  EXPECT_EQ(palette, PatternPalette());
  EXPECT_EQ(palette[0], (Rgb{3, 10, 17}));
  EXPECT_EQ(palette[255], (Rgb{0xEE, 0xF5, 0xFC}));  // bytes 765 to 767
  EXPECT_EQ(EncodePaletteFile(PatternPalette()), PatternBytes());
}

}  // namespace
