#include "pixdex/strips.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/input_file.h"
#include "files/output_file.h"
#include "formats/palette.h"
#include "tests/directory_contents.h"
#include "tests/file_bytes.h"
#include "tests/scratch_directory.h"

namespace {

constexpr int kWidth = 5;
constexpr int kHeight = 7;

// Entry i is red i, green (37 i + 11) mod 256, blue 255 - i. The pixel
// shown at column c of row y from the top is entry n = 5 y + c with one
// more green: 1 away from entry n and at least 2 from every other entry,
// which differs in red and in blue by at least 1 each. Its index is n.
Palette TestPalette() {
  Palette palette{};
  for (int i = 0; i < 256; ++i) {
    palette[i] = Rgb{static_cast<std::uint8_t>(i),
                     static_cast<std::uint8_t>((37 * i + 11) % 256),
                     static_cast<std::uint8_t>(255 - i)};
  }
  return palette;
}

std::string PixelOfEntry(int n) {
  return Bgr(n, (37 * n + 11) % 256 + 1, 255 - n);
}

// The pixel block of the 5 x 7 picture in the order that the descriptor
// gives: bit 5 clear, bottom row first; bit 4 set, each row right to left.
std::string StoredPixels(std::uint8_t descriptor) {
  std::string block;
  for (int stored_row = 0; stored_row < kHeight; ++stored_row) {
    const int y =
        (descriptor & 0x20) != 0 ? stored_row : kHeight - 1 - stored_row;
    for (int stored_column = 0; stored_column < kWidth; ++stored_column) {
      const int c =
          (descriptor & 0x10) != 0 ? kWidth - 1 - stored_column : stored_column;
      block += PixelOfEntry(kWidth * y + c);
    }
  }
  return block;
}

// 05 00 00 00 07 00 00 00, then the indexes 0 to 34.
std::string ExpectedLmp() {
  std::string lmp("\x05\0\0\0\x07\0\0\0", 8);
  for (int n = 0; n < kWidth * kHeight; ++n) lmp += static_cast<char>(n);
  return lmp;
}

TgaHeader HeaderOf(const std::string& tga) {
  TgaHeaderBytes bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(tga[i]);
  }
  return DecodeTgaHeader(bytes);
}

// Indexes the TGA file `name` of `dir` into "out.lmp" in strips of at most
// `strip_pixels` pixels; whether it was saved, and whether a read failed.
bool IndexInStrips(const ScratchDir& dir, const std::string& name,
                   std::uint64_t strip_pixels, bool* read_failed) {
  std::optional<InputFile> input = InputFile::Open(dir.PathOf(name).c_str());
  if (!input) return false;
  TgaHeaderBytes bytes{};
  if (!input->ReadAt(0, bytes.data(), bytes.size())) return false;
  const TgaHeader header = DecodeTgaHeader(bytes);
  std::optional<PictureStrips> strips =
      PictureStrips::Allocate(header, strip_pixels);
  if (!strips) return false;
  const NearestIndexSearch search(TestPalette());
  std::optional<OutputFile> output =
      OutputFile::Create(dir.PathOf("out.lmp").c_str());
  if (!output) return false;
  *read_failed = !strips->WriteLmp(*input, search, *output);
  return !*read_failed && output->Commit();
}

TEST(PictureStripsTest, EveryStripSizeAndStoredOrderGivesTheWholePicture) {
  // One row a strip, two, three (the last strip one row), the whole picture
  // in one, and more than the picture.
  const std::uint64_t strip_sizes[] = {1, 10, 15, 35, 1000};
  const std::uint32_t rows_per_strip[] = {1, 2, 3, 7, 7};
  for (const std::uint8_t descriptor : {0x00, 0x10, 0x20, 0x30}) {
    TgaFields fields;
    fields.descriptor = descriptor;
    fields.image_id = "id!";  // the pixel block starts at byte 21
    const std::string tga =
        TgaFile(kWidth, kHeight, StoredPixels(descriptor), fields);
    for (int s = 0; s < 5; ++s) {
      SCOPED_TRACE(testing::Message() << "descriptor " << int{descriptor}
                                      << ", strips of " << strip_sizes[s]);
      ScratchDir dir;
      dir.Write("in.tga", tga);
      const std::optional<PictureStrips> strips =
          PictureStrips::Allocate(HeaderOf(tga), strip_sizes[s]);
      ASSERT_TRUE(strips);
      EXPECT_EQ(strips->rows_per_strip(), rows_per_strip[s]);
      bool read_failed = true;
      ASSERT_TRUE(IndexInStrips(dir, "in.tga", strip_sizes[s], &read_failed));
      EXPECT_FALSE(read_failed);
      EXPECT_EQ(dir.Read("out.lmp"), ExpectedLmp());
    }
  }
}

TEST(PictureStripsTest, PicturesWithoutPixelsGiveJustTheHeader) {
  // The widest and the highest pictures without a pixel: no strip has a
  // byte to read, and none is taken for them.
  struct Case {
    std::uint16_t width;
    std::uint16_t height;
    std::string lmp;
  };
  const Case cases[] = {
      {0, 0, std::string(8, '\0')},
      {65535, 0, std::string("\xFF\xFF\0\0\0\0\0\0", 8)},
      {0, 65535, std::string("\0\0\0\0\xFF\xFF\0\0", 8)},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Write("in.tga", TgaFile(c.width, c.height, ""));
    bool read_failed = true;
    ASSERT_TRUE(IndexInStrips(dir, "in.tga", 2, &read_failed));
    EXPECT_FALSE(read_failed);
    EXPECT_EQ(dir.Read("out.lmp"), c.lmp);
  }
}

TEST(PictureStripsTest, ARowThatCannotBeReadSavesNothing) {
  // The last stored row is cut short: bottom row first, it belongs to the
  // top strip, which is read first; top row first, to the last strip.
  for (const std::uint8_t descriptor : {0x00, 0x20}) {
    SCOPED_TRACE(testing::Message() << "descriptor " << int{descriptor});
    TgaFields fields;
    fields.descriptor = descriptor;
    std::string tga =
        TgaFile(kWidth, kHeight, StoredPixels(descriptor), fields);
    tga.pop_back();
    ScratchDir dir;
    dir.Write("in.tga", tga);
    dir.Write("out.lmp", "earlier");
    bool read_failed = false;
    EXPECT_FALSE(IndexInStrips(dir, "in.tga", 10, &read_failed));
    EXPECT_TRUE(read_failed);
    ExpectDirectoryHolds(dir, {{"in.tga", tga}, {"out.lmp", "earlier"}});
  }
}

}  // namespace
