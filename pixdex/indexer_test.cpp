#include "pixdex/indexer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "tests/file_bytes.h"

namespace {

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

// The header of an uncompressed 24-bit picture.
TgaHeader PictureHeader(std::uint16_t width, std::uint16_t height,
                        std::uint8_t descriptor) {
  TgaHeader header;
  header.image_type = 2;
  header.width = width;
  header.height = height;
  header.pixel_depth = 24;
  header.image_descriptor = descriptor;
  return header;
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
    const TgaHeader header = PictureHeader(3, 2, c.descriptor);
    std::vector<std::uint8_t> pixels(c.pixel_block.begin(),
                                     c.pixel_block.end());
    std::vector<std::uint8_t> indexes(6, 0);
    IndexTgaPicture(header, pixels.data(), search, indexes.data());
    EXPECT_EQ(indexes, expected) << c.what;
  }
}

TEST(IndexTgaPictureTest,
     EverySearchPathIndexesWholePicturesInEveryStoredOrder) {
  // Entry i is red i, green (37 i + 11) mod 256, blue 255 - i. The pixel
  // shown at column c of row y from the top has the colour of entry
  // n = width * y + c with one more green (one less where green is 255):
  // 1 away from entry n, and at least 2 from every other entry, which
  // differs in red and in blue by at least 1 each. So the indexes, top row
  // first and left to right, are 0, 1, 2, ... whatever the order the
  // pixels are stored in. The widths end rows inside a batch of every path.
  Palette palette;
  for (int i = 0; i < 256; ++i) {
    palette[i] = Rgb{static_cast<std::uint8_t>(i),
                     static_cast<std::uint8_t>((37 * i + 11) % 256),
                     static_cast<std::uint8_t>(255 - i)};
  }
  const std::uint16_t height = 3;
  for (const std::uint16_t width : {1, 31, 33, 65}) {
    std::vector<std::string> rows;  // as shown, top row first
    std::vector<std::uint8_t> expected;
    for (int y = 0; y < height; ++y) {
      std::vector<std::string> row;
      for (int c = 0; c < width; ++c) {
        const int n = width * y + c;
        const Rgb& entry = palette[n];
        const int green = entry.green == 255 ? 254 : entry.green + 1;
        row.push_back(Bgr(entry.red, green, entry.blue));
        expected.push_back(static_cast<std::uint8_t>(n));
      }
      rows.push_back("");
      for (const std::string& pixel : row) rows.back() += pixel;
    }
    for (const std::uint8_t descriptor : {0x00, 0x10, 0x20, 0x30}) {
      // Bit 5 clear: the bottom row is stored first; bit 4 set: each row is
      // stored right to left.
      std::vector<std::string> stored_rows = rows;
      if ((descriptor & 0x10) != 0) {
        for (std::string& row : stored_rows) {
          std::string reversed;
          for (std::size_t at = row.size(); at >= 3; at -= 3) {
            reversed += row.substr(at - 3, 3);
          }
          row = reversed;
        }
      }
      if ((descriptor & 0x20) == 0) {
        std::reverse(stored_rows.begin(), stored_rows.end());
      }
      std::string stored;
      for (const std::string& row : stored_rows) stored += row;
      for (const SearchPath path : {SearchPath::kPlain, SearchPath::kPortable,
                                    SearchPath::kAvx2, SearchPath::kAvx512}) {
        if (!MachineSupports(path)) continue;
        SCOPED_TRACE(testing::Message()
                     << "width " << width << ", descriptor " << int{descriptor}
                     << ", path " << SearchPathName(path));
        const TgaHeader header = PictureHeader(width, height, descriptor);
        std::vector<std::uint8_t> pixels(stored.begin(), stored.end());
        std::vector<std::uint8_t> indexes(expected.size(), 0);
        IndexTgaPicture(header, pixels.data(), NearestIndexSearch(palette, path),
                        indexes.data());
        EXPECT_EQ(indexes, expected);
      }
    }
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
