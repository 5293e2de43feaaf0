#include "pixdex/indexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One pixel as the pixel block stores it: blue, green, red.
std::string Bgr(int red, int green, int blue) {
  return std::string{static_cast<char>(blue), static_cast<char>(green),
                     static_cast<char>(red)};
}

// Six colours at entries 1 to 6, every other entry grey (1, 2, 3).
Palette SixColours() {
  Palette palette;
  palette.fill(Rgb{1, 2, 3});
  palette[1] = Rgb{200, 0, 0};
  palette[2] = Rgb{0, 200, 0};
  palette[3] = Rgb{0, 0, 200};
  palette[4] = Rgb{200, 200, 0};
  palette[5] = Rgb{0, 200, 200};
  palette[6] = Rgb{200, 0, 200};
  return palette;
}

struct OrientationCase {
  const char* what;
  std::uint8_t descriptor;
  std::string pixel_block;
};

TEST(IndexTgaPictureTest, IndexesTopRowFirstLeftToRightInEveryOrientation) {
  // The picture as seen: top row entries 1, 2, 3; bottom row 4, 5, 6.
  const std::string p1 = Bgr(200, 0, 0);
  const std::string p2 = Bgr(0, 200, 0);
  const std::string p3 = Bgr(0, 0, 200);
  const std::string p4 = Bgr(200, 200, 0);
  const std::string p5 = Bgr(0, 200, 200);
  const std::string p6 = Bgr(200, 0, 200);
  const OrientationCase cases[] = {
      {"bottom row first", 0x00, p4 + p5 + p6 + p1 + p2 + p3},
      {"bottom row first, right to left", 0x10, p6 + p5 + p4 + p3 + p2 + p1},
      {"top row first", 0x20, p1 + p2 + p3 + p4 + p5 + p6},
      {"top row first, right to left", 0x30, p3 + p2 + p1 + p6 + p5 + p4},
  };
  const std::vector<std::uint8_t> expected = {1, 2, 3, 4, 5, 6};
  const NearestIndexSearch search(SixColours());
  for (const OrientationCase& c : cases) {
    TgaHeader header;
    header.image_type = 2;
    header.width = 3;
    header.height = 2;
    header.pixel_depth = 24;
    header.image_descriptor = c.descriptor;
    std::vector<std::uint8_t> pixels(c.pixel_block.begin(),
                                     c.pixel_block.end());
    std::vector<std::uint8_t> indexes(6, 0);
    IndexTgaPicture(header, pixels.data(), search, indexes.data());
    EXPECT_EQ(indexes, expected) << c.what;
  }
}

TEST(LmpOutputPathTest, ReplacesTheLastThreeCharactersByLmp) {
  const std::pair<const char*, const char*> cases[] = {
      {"wall.tga", "wall.lmp"},   {"WALL.TGA", "WALL.lmp"},
      {"picture", "pictlmp"},     {"dir/x.tga", "dir/x.lmp"},
      {"x.lmp", "x.lmp"},
  };
  for (const auto& [input, output] : cases) {
    EXPECT_EQ(LmpOutputPath(input), output) << input;
  }
}

}  // namespace
