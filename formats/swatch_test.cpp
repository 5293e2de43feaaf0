#include "formats/swatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace {

constexpr std::uint8_t kBottomLeft = 0x00;
constexpr std::uint8_t kBottomRight = 0x10;
constexpr std::uint8_t kTopLeft = 0x20;
constexpr std::uint8_t kTopRight = 0x30;

// Five pixels of a swatch's block, each where a hand-counted offset puts
// it, the rest black; their palette entries under each descriptor are
// worked out from the stored row s and place k of each pixel (s = 0 is
// the first row stored, k = 0 its first pixel): entry 16 y + c, where y is
// s when rows are stored top row first and 15 - s otherwise, and c is k
// when pixels are stored left to right and 15 - k otherwise.
struct MarkedPixel {
  std::size_t offset;  // 3 (16 s + k)
  Rgb colour;
};
const MarkedPixel kMarked[] = {
    {0, {10, 11, 12}},    // s 0, k 0: the first pixel stored
    {45, {20, 21, 22}},   // s 0, k 15
    {51, {30, 31, 32}},   // s 1, k 1
    {720, {40, 41, 42}},  // s 15, k 0
    {765, {50, 51, 52}},  // s 15, k 15: the last pixel stored
};

struct SwatchOrderCase {
  std::uint8_t descriptor;
  int entries[5];  // the entry each pixel of kMarked becomes
};

TEST(SwatchTest, PaletteFromSwatchReadsTopToBottomLeftToRight) {
  const SwatchOrderCase cases[] = {
      {kBottomLeft, {240, 255, 225, 0, 15}},
      {kBottomRight, {255, 240, 238, 15, 0}},
      {kTopLeft, {0, 15, 17, 240, 255}},
      {kTopRight, {15, 0, 30, 255, 240}},
  };
  for (const SwatchOrderCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "descriptor " << int{c.descriptor});
    SwatchPixelBlock pixels{};
    Palette expected{};
    for (int i = 0; i < 5; ++i) {
      const MarkedPixel& marked = kMarked[i];
      pixels[marked.offset] = marked.colour.blue;
      pixels[marked.offset + 1] = marked.colour.green;
      pixels[marked.offset + 2] = marked.colour.red;
      expected[c.entries[i]] = marked.colour;
    }
    TgaHeader header;
    header.image_type = 2;
    header.width = 16;
    header.height = 16;
    header.pixel_depth = 24;
    header.image_descriptor = c.descriptor;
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
  // Six entries of colour, the others black. Entry 16 y + c shows at
  // column c of row y from the top; the file stores the bottom row first,
  // so it stands at 18 + 3 (16 (15 - y) + c), blue, green, red.
  Palette palette{};
  palette[0] = Rgb{255, 0, 0};     // y 0, c 0: 18 + 3 * 240 = 738
  palette[1] = Rgb{1, 2, 3};       // y 0, c 1: 741
  palette[15] = Rgb{4, 5, 6};      // y 0, c 15: 18 + 3 * 255 = 783
  palette[16] = Rgb{7, 8, 9};      // y 1, c 0: 18 + 3 * 224 = 690
  palette[240] = Rgb{10, 11, 12};  // y 15, c 0: 18
  palette[255] = Rgb{0, 0, 255};   // y 15, c 15: 18 + 3 * 15 = 63
  std::vector<std::uint8_t> expected = {0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0x10, 0x00, 0x10, 0x00, 0x18, 0x00};
  expected.resize(786, 0x00);
  const std::pair<std::size_t, std::vector<std::uint8_t>> pixels[] = {
      {738, {0x00, 0x00, 0xFF}}, {741, {3, 2, 1}},   {783, {6, 5, 4}},
      {690, {9, 8, 7}},          {18, {12, 11, 10}}, {63, {0xFF, 0x00, 0x00}},
  };
  for (const auto& [offset, bytes] : pixels) {
    std::copy(bytes.begin(), bytes.end(), expected.begin() + offset);
  }

  const SwatchTga file = DrawSwatchTga(palette);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.end()), expected);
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
