#include "pixdex/indexer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/processors.h"
#include "search/kernels_for_tests.h"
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
     EveryKernelIndexesWholePicturesInEveryStoredOrder) {
  // Entry i is red i, green (37 i + 11) mod 256, blue 255 - i. The pixel
  // shown at column c of row y from the top has the colour of entry
  // n = width * y + c with one more green (one less where green is 255):
  // 1 away from entry n, and at least 2 from every other entry, which
  // differs in red and in blue by at least 1 each. So the indexes, top row
  // first and left to right, are 0, 1, 2, ... whatever the order the
  // pixels are stored in. The widths end rows inside a batch of every kernel.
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
      for (const SearchKernel kernel : AllSearchKernels()) {
        if (!MachineSupports(kernel)) continue;
        SCOPED_TRACE(testing::Message()
                     << "width " << width << ", descriptor " << int{descriptor}
                     << ", kernel " << SearchKernelName(kernel));
        const TgaHeader header = PictureHeader(width, height, descriptor);
        std::vector<std::uint8_t> pixels(stored.begin(), stored.end());
        std::vector<std::uint8_t> indexes(expected.size(), 0);
        IndexTgaPicture(header, pixels.data(),
                        NearestIndexSearch(palette, kernel), indexes.data());
        EXPECT_EQ(indexes, expected);
      }
    }
  }
}

TEST(IndexTgaPictureTest, GivesTheSameBytesOnAnyNumberOfThreads) {
  // 1000 x 1051 pixels: enough for four threads, in bands of unequal
  // heights. Most pixels are the colour of one of the first entries, so
  // that the plain scan, which gives the expected indexes, is quick; one in
  // eight is random.
  std::mt19937 random(11);
  Palette palette;
  for (Rgb& entry : palette) {
    entry = Rgb{static_cast<std::uint8_t>(random()),
                static_cast<std::uint8_t>(random()),
                static_cast<std::uint8_t>(random())};
  }
  const std::uint16_t width = 1000;
  const std::uint16_t height = 1051;
  ASSERT_EQ(IndexingThreads(std::uint64_t{width} * height, height, 0) >= 4,
            UsableProcessorCount() >= 4);
  std::vector<std::uint8_t> stored(3u * width * height);
  std::vector<std::uint8_t> plain(std::size_t{width} * height);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    Rgb colour = palette[random() % 8];
    if (random() % 8 == 0) {
      colour = Rgb{static_cast<std::uint8_t>(random()),
                   static_cast<std::uint8_t>(random()),
                   static_cast<std::uint8_t>(random())};
    }
    stored[3 * i] = colour.blue;
    stored[3 * i + 1] = colour.green;
    stored[3 * i + 2] = colour.red;
    plain[i] = FindNearestIndex(palette, colour.red, colour.green, colour.blue);
  }
  for (const std::uint8_t descriptor : {0x00, 0x30}) {
    const bool top_row_first = (descriptor & 0x20) != 0;
    const bool right_to_left = (descriptor & 0x10) != 0;
    std::vector<std::uint8_t> expected;
    for (int y = 0; y < height; ++y) {
      const int row = top_row_first ? y : height - 1 - y;
      for (int c = 0; c < width; ++c) {
        const int column = right_to_left ? width - 1 - c : c;
        expected.push_back(plain[std::size_t{width} * row + column]);
      }
    }
    const TgaHeader header = PictureHeader(width, height, descriptor);
    for (const unsigned threads : {1u, 2u, 3u, 4u, 0u}) {
      SCOPED_TRACE(testing::Message() << "descriptor " << int{descriptor}
                                      << ", threads " << threads);
      // A fresh search each time, so that the threads work out its cells
      // while they share it.
      const NearestIndexSearch search(palette);
      std::vector<std::uint8_t> pixels = stored;
      std::vector<std::uint8_t> indexes(expected.size(), 0);
      IndexTgaPicture(header, pixels.data(), search, indexes.data(), threads);
      EXPECT_TRUE(indexes == expected);
    }
  }
}

TEST(IndexingThreadsTest, AtMostOneThreadForEachShareOfPixels) {
  struct Case {
    std::uint64_t pixels;
    std::uint32_t rows;
    unsigned allowed;
    unsigned expected;
  };
  const Case cases[] = {
      {0, 0, 8, 1},
      {1, 1, 8, 1},
      {kPixelsPerThread * 2 - 1, 1000, 8, 1},
      {kPixelsPerThread * 2, 1000, 8, 2},
      {kPixelsPerThread * 5, 1000, 8, 5},
      {kPixelsPerThread * 100, 1000, 8, 8},
      {kPixelsPerThread * 100, 3, 8, 3},  // never more threads than rows
      {kPixelsPerThread * 100, 1000, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IndexingThreads(c.pixels, c.rows, c.allowed), c.expected)
        << c.pixels << " pixels, " << c.rows << " rows, " << c.allowed
        << " allowed";
  }
}

}  // namespace
