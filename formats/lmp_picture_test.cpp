/*
 * Checks the LMP header in both directions and the size arithmetic against expected values written
 * into tables. Encoding and decoding are tested apart, so a byte-order mistake made alike in both
 * could not cancel out.
 */
#include "formats/lmp_picture.h"

#include <gtest/gtest.h>

#include <array>

namespace {

struct HeaderCase {
  std::uint32_t width;
  std::uint32_t height;
  std::array<std::uint8_t, 8> header;
  // Compared only by the encoding test; the decoding rows set it to 0.
  std::uint64_t file_size;
};

TEST(LmpPictureTest, HeaderIsWidthThenHeightLittleEndian) {
  // 300 is 0x012C, stored as 2C 01 00 00, and 8 + 300 * 2 gives 608. The row with 0x01020304 uses
  // eight different bytes, so any swap shows. The last row's product no longer fits in 32 bits.
  const HeaderCase cases[] = {
      {300, 2, {0x2C, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}, 608},
      {0, 0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 8},
      {65535, 65535, {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},
       8 + 4294836225ull},
      {0x01020304, 0x0A0B0C0D,
       {0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A},
       8 + 0x01020304ull * 0x0A0B0C0D},
      {0xFFFFFFFF, 2, {0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00},
       8 + 8589934590ull},
  };
  for (const HeaderCase& c : cases) {
    std::array<std::uint8_t, 8> header{};
    EncodeLmpHeader(c.width, c.height, header.data());
    EXPECT_EQ(header, c.header) << c.width << " x " << c.height;
    EXPECT_EQ(LmpFileSize(c.width, c.height), c.file_size)
        << c.width << " x " << c.height;
  }
}

TEST(LmpPictureTest, DecodesWidthThenHeightFromAllFourBytesEach) {
  // 65536 has only its third byte set, so a decoder that read just the low two bytes would return
  // 0.
  const HeaderCase cases[] = {
      {300, 2, {0x2C, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}, 0},
      {0x01020304, 0x0A0B0C0D,
       {0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A}, 0},
      {65536, 0xFFFFFFFF, {0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
  };
  for (const HeaderCase& c : cases) {
    const LmpHeader header = DecodeLmpHeader(c.header);
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height);
  }
}

TEST(LmpPictureTest, FileHoldsPixelsFromEightPlusWidthTimesHeightBytes) {
  struct SizeCase {
    std::uint32_t width;
    std::uint32_t height;
    std::uint64_t file_size;
    std::uint64_t pixels;
    bool holds;
  };
  // A 3 x 2 picture needs 8 + 6 = 14 bytes, so 14 and 13 test both sides of the limit. In the last
  // row a 32-bit product would wrap to 1, and the file would wrongly seem long enough.
  const SizeCase cases[] = {
      {0, 0, 8, 0, true},
      {0, 0, 7, 0, false},
      {3, 2, 14, 6, true},
      {3, 2, 13, 6, false},
      {3, 2, 100, 6, true},  // a longer file: the rest is not the picture's
      {0, 70000, 8, 0, true},
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFull,
       0xFFFFFFFE00000001ull, false},  // no 32-bit overflow
  };
  for (const SizeCase& c : cases) {
    LmpHeader header;
    header.width = c.width;
    header.height = c.height;
    EXPECT_EQ(LmpPixelCount(header), c.pixels) << c.width << " x " << c.height;
    EXPECT_EQ(LmpFileHoldsPixels(header, c.file_size), c.holds)
        << c.width << " x " << c.height << " in " << c.file_size;
  }
}

}  // namespace
