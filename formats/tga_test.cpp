/*
 * Checks the TGA header coding, the layout arithmetic and the drawing of indexed pictures against
 * values worked out by hand. Decoding and encoding are each held against the same 18-byte table,
 * so neither test relies on the other function being right. The layout tests fill only the header
 * fields their case depends on and leave the rest at 0. The writing tests do go through
 * EncodeTgaHeader, and compare whole headers or files with strings built by the helpers of
 * tests/file_bytes.h. The tests share constants but no changing state, so they can run in any
 * order.
 */
#include "formats/tga.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/file_bytes.h"

namespace {

// Descriptor values named after the corner where the first stored pixel is shown: 0x10 is bit 4
// (right to left), 0x20 is bit 5 (top row first), and 0x30 has both.
constexpr std::uint8_t kBottomLeft = 0x00;
constexpr std::uint8_t kBottomRight = 0x10;
constexpr std::uint8_t kTopLeft = 0x20;
constexpr std::uint8_t kTopRight = 0x30;

// Turns each char into an unsigned byte, so a byte such as 0xFF compares as 255 even where char is
// signed.
std::vector<std::uint8_t> Bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Every field a different value, so that a field read from the wrong offset
// shows.
constexpr TgaHeaderBytes kEveryField = {
    0x05,        // ID length
    0x01,        // colour map type
    0x02,        // image type
    0x34, 0x12,  // first colour map entry 0x1234
    0x78, 0x56,  // colour map length 0x5678
    0x20,        // colour map entry size 32
    0xBC, 0x9A,  // x origin 0x9ABC
    0xF0, 0xDE,  // y origin 0xDEF0
    0x2C, 0x01,  // width 300
    0x02, 0x00,  // height 2
    0x18,        // depth 24
    0x30,        // descriptor
};

// The two bytes of each 16-bit field differ, so a swapped byte order fails too: 34 12 must give
// 0x1234, not 0x3412.
TEST(TgaHeaderTest, DecodesEveryFieldFromItsOffset) {
  const TgaHeader header = DecodeTgaHeader(kEveryField);
  EXPECT_EQ(header.id_length, 5);
  EXPECT_EQ(header.color_map_type, 1);
  EXPECT_EQ(header.image_type, 2);
  EXPECT_EQ(header.color_map_first, 0x1234);
  EXPECT_EQ(header.color_map_length, 0x5678);
  EXPECT_EQ(header.color_map_entry_size, 32);
  EXPECT_EQ(header.x_origin, 0x9ABC);
  EXPECT_EQ(header.y_origin, 0xDEF0);
  EXPECT_EQ(header.width, 300);
  EXPECT_EQ(header.height, 2);
  EXPECT_EQ(header.pixel_depth, 24);
  EXPECT_EQ(header.image_descriptor, 0x30);
}

// Sets all twelve fields and compares the whole array, so a field left out or written over its
// neighbour shows.
TEST(TgaHeaderTest, EncodesEveryFieldAtItsOffset) {
  TgaHeader header;
  header.id_length = 5;
  header.color_map_type = 1;
  header.image_type = 2;
  header.color_map_first = 0x1234;
  header.color_map_length = 0x5678;
  header.color_map_entry_size = 32;
  header.x_origin = 0x9ABC;
  header.y_origin = 0xDEF0;
  header.width = 300;
  header.height = 2;
  header.pixel_depth = 24;
  header.image_descriptor = 0x30;
  EXPECT_EQ(EncodeTgaHeader(header), kEveryField);
}

// The first four members go into the header; the last is the offset expected from the start of the
// file.
struct OffsetCase {
  std::uint8_t id_length;
  std::uint8_t color_map_type;
  std::uint16_t color_map_length;
  std::uint8_t color_map_entry_size;
  std::uint64_t pixel_block_offset;
};

// The offset is 18 + ID length + entries * bytes per entry, the bits rounded up to whole bytes.
// With an ID of 3 bytes and 256 entries of 24 bits that is 18 + 3 + 768 = 789. The last case gives
// 262413, which a 16-bit sum could not hold.
TEST(TgaLayoutTest, PixelBlockFollowsTheImageIdAndTheColourMap) {
  const OffsetCase cases[] = {
      {0, 0, 0, 0, 18},
      {5, 0, 0, 0, 23},
      {5, 0, 10, 24, 23},   // type 0: the map fields mean nothing
      {0, 1, 10, 9, 38},    // 9 bits take 2 bytes
      {0, 1, 10, 15, 38},   // 15 bits take 2 bytes
      {0, 1, 10, 17, 48},   // 17 bits take 3 bytes
      {0, 1, 10, 25, 58},   // 25 bits take 4 bytes
      {0, 1, 10, 16, 38},
      {0, 1, 10, 24, 48},
      {0, 1, 10, 32, 58},
      {3, 1, 256, 24, 789},
      {255, 1, 65535, 32, 18 + 255 + 4 * 65535},
  };
  for (const OffsetCase& c : cases) {
    TgaHeader header;
    header.id_length = c.id_length;
    header.color_map_type = c.color_map_type;
    header.color_map_length = c.color_map_length;
    header.color_map_entry_size = c.color_map_entry_size;
    // The 8-bit fields are widened to int because a stream would print them as characters.
    EXPECT_EQ(TgaPixelBlockOffset(header), c.pixel_block_offset)
        << "ID " << int{c.id_length} << ", map type " << int{c.color_map_type}
        << ", " << c.color_map_length << " entries of "
        << int{c.color_map_entry_size} << " bits";
  }
}

struct HoldsCase {
  std::uint16_t width;
  std::uint16_t height;
  std::uint8_t id_length;
  std::uint16_t color_map_length;  // entries of 24 bits, map type 1
  std::uint64_t file_size;
  bool holds;
};

// The size is only a number here, so the largest picture needs no memory. Its 3 * 65535 * 65535 =
// 12884508675 pixel bytes exceed 32 bits; 3ull keeps the expected value in 64 bits, and the cases
// one byte apart catch a product cut short.
TEST(TgaLayoutTest, FileHoldsPixelBlockUpToTheLastByte) {
  const HoldsCase cases[] = {
      // 18 + 4 + 2 * 3 bytes before the 3 * 2 * 3 pixel bytes: 46 in all.
      {3, 2, 4, 2, 46, true},
      {3, 2, 4, 2, 45, false},
      {3, 2, 4, 2, 1000, true},
      {0, 0, 0, 0, 18, true},
      {0, 0, 0, 0, 17, false},
      {65535, 65535, 0, 0, 100, false},
      {65535, 65535, 0, 0, 18 + 3ull * 65535 * 65535, true},
      {65535, 65535, 0, 0, 18 + 3ull * 65535 * 65535 - 1, false},
  };
  for (const HoldsCase& c : cases) {
    TgaHeader header;
    header.width = c.width;
    header.height = c.height;
    header.id_length = c.id_length;
    // Zero entries also means no map, so the entry size of 24 set below adds nothing and an empty
    // picture ends at byte 18.
    header.color_map_type = c.color_map_length == 0 ? 0 : 1;
    header.color_map_length = c.color_map_length;
    header.color_map_entry_size = 24;
    EXPECT_EQ(TgaFileHoldsPixelBlock(header, c.file_size), c.holds)
        << c.width << " x " << c.height << " in " << c.file_size << " bytes";
  }
}

// Both offsets count from the start of the pixel block, not of the file.
struct OrientationCase {
  std::uint8_t descriptor;
  std::uint64_t top_row_offset;
  std::uint64_t bottom_row_offset;
};

TEST(TgaLayoutTest, RowOffsetFollowsDescriptorBit5) {
  // 3 x 2 pixels: rows of 9 bytes.
  const OrientationCase cases[] = {
      {kBottomLeft, 9, 0},
      {kBottomRight, 9, 0},
      {kTopLeft, 0, 9},
      {kTopRight, 0, 9},
      {0x08, 9, 0},  // alpha bits do not move the rows
      {0x28, 0, 9},
  };
  for (const OrientationCase& c : cases) {
    TgaHeader header;
    header.width = 3;
    header.height = 2;
    header.image_descriptor = c.descriptor;
    // With two rows the top row is at offset 0 exactly when it is stored first, so the expected
    // answer follows from the offset.
    EXPECT_EQ(TgaStoredTopRowFirst(header), c.top_row_offset == 0)
        << "descriptor " << int{c.descriptor};
    EXPECT_EQ(TgaRowOffset(header, 0), c.top_row_offset)
        << "descriptor " << int{c.descriptor};
    EXPECT_EQ(TgaRowOffset(header, 1), c.bottom_row_offset)
        << "descriptor " << int{c.descriptor};
    // Both rows begin at the start of the block, whichever is stored first.
    EXPECT_EQ(TgaRowsOffset(header, 0, 2), 0u)
        << "descriptor " << int{c.descriptor};
    // A range of one row must start where that row itself does.
    EXPECT_EQ(TgaRowsOffset(header, 1, 2), c.bottom_row_offset)
        << "descriptor " << int{c.descriptor};
  }
}

struct RowCase {
  std::uint8_t descriptor;
  std::string stored;
  std::string left_to_right;
};

// Each byte value is different, so reversing bytes instead of whole 3-byte pixels would show. The
// widths cover an odd count with a middle pixel that stays put, even counts, and a single pixel
// that must not change.
TEST(TgaLayoutTest, RowToLeftToRightFollowsDescriptorBit4) {
  const std::string a = Bgr(1, 2, 3);
  const std::string b = Bgr(4, 5, 6);
  const std::string c = Bgr(7, 8, 9);
  const std::string d = Bgr(10, 11, 12);
  const RowCase cases[] = {
      {kBottomLeft, a + b + c, a + b + c},
      {kTopLeft, a + b + c, a + b + c},
      {kBottomRight, a + b + c, c + b + a},
      {kTopRight, a + b + c, c + b + a},
      {kBottomRight, a + b + c + d, d + c + b + a},
      {kBottomRight, a + b, b + a},
      {kBottomRight, a, a},
  };
  for (const RowCase& row : cases) {
    TgaHeader header;
    // The function is given no buffer length, so the width has to match the stored bytes: 9 bytes
    // make 3 pixels.
    header.width = static_cast<std::uint16_t>(row.stored.size() / 3);
    header.height = 1;
    header.image_descriptor = row.descriptor;
    std::vector<std::uint8_t> bytes = Bytes(row.stored);
    TgaRowToLeftToRight(header, bytes.data());
    EXPECT_EQ(bytes, Bytes(row.left_to_right))
        << "descriptor " << int{row.descriptor} << ", width " << header.width;
  }
}

// One side too large is enough to refuse. 65536 is the first value that would become 0 if cut to
// 16 bits.
TEST(TgaWritingTest, SidesFitUpTo65535) {
  EXPECT_TRUE(TgaCanHoldSides(0, 0));
  EXPECT_TRUE(TgaCanHoldSides(65535, 65535));
  EXPECT_FALSE(TgaCanHoldSides(65536, 1));
  EXPECT_FALSE(TgaCanHoldSides(1, 65536));
  EXPECT_FALSE(TgaCanHoldSides(0xFFFFFFFF, 0xFFFFFFFF));
}

// A width of 0 leaves only the 18 header bytes, whatever the height.
TEST(TgaWritingTest, WrittenHeaderIsTheSimplestForm) {
  const TgaHeaderBytes bytes = EncodeTgaHeader(WrittenTgaHeader(300, 2));
  EXPECT_EQ(Bytes(std::string(bytes.begin(), bytes.end())),
            Bytes(TgaHeaderOf(300, 2)));
  EXPECT_EQ(TgaFileSize(WrittenTgaHeader(300, 2)), 18u + 3u * 300u * 2u);
  EXPECT_EQ(TgaFileSize(WrittenTgaHeader(0, 7)), 18u);
  EXPECT_EQ(TgaFileSize(WrittenTgaHeader(65535, 65535)),
            18u + 3ull * 65535u * 65535u);
}

TEST(TgaWritingTest, TopRowFirstHeaderDiffersOnlyInDescriptorBit5) {
  // 00 00 02 00 00 00 00 00 00 00 00 00 2c 01 02 00 18 20
  const TgaHeaderBytes bytes =
      EncodeTgaHeader(WrittenTopRowFirstTgaHeader(300, 2));
  TgaFields fields;
  fields.descriptor = 0x20;
  EXPECT_EQ(Bytes(std::string(bytes.begin(), bytes.end())),
            Bytes(TgaHeaderOf(300, 2, fields)));
  EXPECT_EQ(TgaFileSize(WrittenTopRowFirstTgaHeader(300, 2)),
            18u + 3u * 300u * 2u);
}

TEST(TgaWritingTest, DrawsIndexesAsColoursInTheHeadersRowOrder) {
  // A 3 x 2 picture, top row indexes 1 2 3, bottom row 4 5 6; entry i is
  // red 10 i, green 10 i + 1, blue 10 i + 2, and entry 255 is white.
  Palette palette{};
  // From entry 26 on the products pass 255 and the casts keep the low 8 bits (260 becomes 4). The
  // entries drawn below, other than 255, stay at 62 or less.
  for (int i = 0; i < 256; ++i) {
    palette[i] = Rgb{static_cast<std::uint8_t>(10 * i),
                     static_cast<std::uint8_t>(10 * i + 1),
                     static_cast<std::uint8_t>(10 * i + 2)};
  }
  // Has to come after the loop, which also fills entry 255.
  palette[255] = Rgb{255, 255, 255};
  const std::uint8_t indexes[] = {1, 2, 3, 4, 255, 6};
  // Bgr takes red, green, blue and gives the stored order: entry 1 becomes the bytes 12, 11, 10.
  const std::string top =
      Bgr(10, 11, 12) + Bgr(20, 21, 22) + Bgr(30, 31, 32);
  const std::string bottom =
      Bgr(40, 41, 42) + Bgr(255, 255, 255) + Bgr(60, 61, 62);
  TgaFields top_first;
  top_first.descriptor = 0x20;
  struct Case {
    const char* label;
    TgaHeader header;
    std::string expected;
  };
  const Case cases[] = {
      {"bottom row first", WrittenTgaHeader(3, 2),
       TgaHeaderOf(3, 2) + bottom + top},
      {"top row first", WrittenTopRowFirstTgaHeader(3, 2),
       TgaHeaderOf(3, 2, top_first) + top + bottom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The filler 0xEE occurs nowhere in the expected files, so any of the 18 + 18 bytes left
    // unwritten shows.
    std::vector<std::uint8_t> file(TgaFileSize(c.header), 0xEE);
    DrawIndexedTga(c.header, indexes, palette, file.data());
    EXPECT_EQ(file, Bytes(c.expected));
  }
}

}  // namespace
