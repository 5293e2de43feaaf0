#include "formats/swatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint8_t kBottomLeft = 0x00;
constexpr std::uint8_t kBottomRight = 0x10;
constexpr std::uint8_t kTopLeft = 0x20;
constexpr std::uint8_t kTopRight = 0x30;

TEST(SwatchTest, PaletteFromSwatchReadsTopToBottomLeftToRight) {
  const std::uint8_t descriptors[] = {kBottomLeft, kBottomRight, kTopLeft,
                                      kTopRight};
  for (const std::uint8_t descriptor : descriptors) {
    SCOPED_TRACE(testing::Message() << "descriptor " << int{descriptor});
    // The pixel stored at row s and place k of the block is blue s, green k,
    // red 16 s + k.
    SwatchPixelBlock pixels{};
    for (int s = 0; s < 16; ++s) {
      for (int k = 0; k < 16; ++k) {
        std::uint8_t* bgr = &pixels[3 * (16 * s + k)];
        bgr[0] = static_cast<std::uint8_t>(s);
        bgr[1] = static_cast<std::uint8_t>(k);
        bgr[2] = static_cast<std::uint8_t>(16 * s + k);
      }
    }
    const bool top_row_first = (descriptor & 0x20) != 0;
    const bool right_to_left = (descriptor & 0x10) != 0;
    Palette expected{};
    for (int y = 0; y < 16; ++y) {
      for (int c = 0; c < 16; ++c) {
        const int s = top_row_first ? y : 15 - y;
        const int k = right_to_left ? 15 - c : c;
        expected[16 * y + c] = Rgb{static_cast<std::uint8_t>(16 * s + k),
                                   static_cast<std::uint8_t>(k),
                                   static_cast<std::uint8_t>(s)};
      }
    }
    TgaHeader header;
    header.image_type = 2;
    header.width = 16;
    header.height = 16;
    header.pixel_depth = 24;
    header.image_descriptor = descriptor;
    const SwatchPixelBlock stored = pixels;
    EXPECT_EQ(PaletteFromSwatch(header, pixels), expected);
    // Only the descriptor counts: a header of another size reads the same
    // 16 x 16 block, and no row falls outside it.
    header.width = 300;
    header.height = 2;
    pixels = stored;
    EXPECT_EQ(PaletteFromSwatch(header, pixels), expected);
  }
}

// Entry i is (255 - i, i * (255 - i) mod 256, i): entry 0 is (255, 0, 0),
// entry 255 (0, 0, 255), and no two entries are alike.
Palette TestPalette() {
  Palette palette{};
  for (int i = 0; i < 256; ++i) {
    palette[i] = Rgb{static_cast<std::uint8_t>(255 - i),
                     static_cast<std::uint8_t>(i * (255 - i)),
                     static_cast<std::uint8_t>(i)};
  }
  return palette;
}

TEST(SwatchTest, DrawSwatchTgaWritesTheWholeFile) {
  const Palette palette = TestPalette();
  // The header, then the rows bottom row first: stored row s shows palette
  // row 15 - s, each pixel blue, green, red.
  std::vector<std::uint8_t> expected = {0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0x10, 0x00, 0x10, 0x00, 0x18, 0x00};
  for (int s = 0; s < 16; ++s) {
    for (int c = 0; c < 16; ++c) {
      const Rgb& entry = palette[16 * (15 - s) + c];
      expected.insert(expected.end(), {entry.blue, entry.green, entry.red});
    }
  }
  ASSERT_EQ(expected.size(), 786u);

  const SwatchTga file = DrawSwatchTga(palette);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.end()), expected);
  // Entry 0 (255, 0, 0) at the start of the last stored row, entry 255
  // (0, 0, 255) at the end of the first.
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 738, file.begin() + 741),
            (std::vector<std::uint8_t>{0x00, 0x00, 0xFF}));
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 63, file.begin() + 66),
            (std::vector<std::uint8_t>{0xFF, 0x00, 0x00}));
}

TEST(SwatchTest, PaletteComesBackFromItsSwatch) {
  const Palette palette = TestPalette();
  const SwatchTga file = DrawSwatchTga(palette);

  TgaHeaderBytes header_bytes{};
  std::copy(file.begin(), file.begin() + kTgaHeaderSize, header_bytes.begin());
  const TgaHeader header = DecodeTgaHeader(header_bytes);
  ASSERT_EQ(TgaPixelBlockOffset(header), kTgaHeaderSize);
  SwatchPixelBlock pixels{};
  std::copy(file.begin() + kTgaHeaderSize, file.end(), pixels.begin());

  EXPECT_EQ(PaletteFromSwatch(header, pixels), palette);
}

}  // namespace
