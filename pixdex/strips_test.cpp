#include "pixdex/strips.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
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

// Indexes the TGA file `name` of `dir` into "out.lmp" in strips of at least
// `strip_pixels` pixels on `threads` threads; whether it was saved, and
// whether a read failed.
bool IndexInStrips(const ScratchDir& dir, const std::string& name,
                   std::uint64_t strip_pixels, unsigned threads,
                   bool* read_failed) {
  std::optional<InputFile> input = InputFile::Open(dir.PathOf(name).c_str());
  if (!input) return false;
  TgaHeaderBytes bytes{};
  if (!input->ReadAt(0, bytes.data(), bytes.size())) return false;
  const TgaHeader header = DecodeTgaHeader(bytes);
  std::optional<PictureStrips> strips =
      PictureStrips::Allocate(header, strip_pixels, threads);
  if (!strips) return false;
  const NearestIndexSearch search(TestPalette());
  std::optional<OutputFile> output =
      OutputFile::Create(dir.PathOf("out.lmp").c_str());
  if (!output) return false;
  *read_failed = !strips->WriteLmp(*input, search, *output);
  return !*read_failed && output->Commit();
}

TEST(PictureStripsTest,
     EveryStripSizeStoredOrderAndThreadsGiveTheWholePicture) {
  // One row a strip, two, three (the last strip one row), the whole picture
  // in one, and more than the picture; on one thread, and on three, which
  // take the strips in turn as they come (never more threads than strips).
  struct Case {
    std::uint64_t strip_pixels;
    std::uint32_t rows_per_strip;
    unsigned threads;
    unsigned threads_used;
  };
  const Case cases[] = {
      {1, 1, 1, 1},    {10, 2, 1, 1}, {15, 3, 1, 1}, {35, 7, 1, 1},
      {1000, 7, 1, 1}, {1, 1, 3, 3},  {6, 2, 3, 3},  {15, 3, 3, 3},
      {30, 6, 3, 2},   {35, 7, 3, 1},
  };
  for (const std::uint8_t descriptor : {0x00, 0x10, 0x20, 0x30}) {
    TgaFields fields;
    fields.descriptor = descriptor;
    fields.image_id = "id!";  // the pixel block starts at byte 21
    const std::string tga =
        TgaFile(kWidth, kHeight, StoredPixels(descriptor), fields);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "descriptor " << int{descriptor} << ", strips of "
                   << c.strip_pixels << ", " << c.threads << " threads");
      ScratchDir dir;
      dir.Write("in.tga", tga);
      const std::optional<PictureStrips> strips =
          PictureStrips::Allocate(HeaderOf(tga), c.strip_pixels, c.threads);
      ASSERT_TRUE(strips);
      EXPECT_EQ(strips->rows_per_strip(), c.rows_per_strip);
      EXPECT_EQ(strips->threads(), c.threads_used);
      bool read_failed = true;
      ASSERT_TRUE(IndexInStrips(dir, "in.tga", c.strip_pixels, c.threads,
                                &read_failed));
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
    ASSERT_TRUE(IndexInStrips(dir, "in.tga", 2, 3, &read_failed));
    EXPECT_FALSE(read_failed);
    EXPECT_EQ(dir.Read("out.lmp"), c.lmp);
  }
}

TEST(PictureStripsTest, ARowThatCannotBeReadSavesNothing) {
  // The last stored row is cut short: bottom row first, it belongs to the
  // top strip, which is read first; top row first, to the last strip. On
  // one thread and on three.
  for (const std::uint8_t descriptor : {0x00, 0x20}) {
    for (const unsigned threads : {1u, 3u}) {
      SCOPED_TRACE(testing::Message() << "descriptor " << int{descriptor}
                                      << ", " << threads << " threads");
      TgaFields fields;
      fields.descriptor = descriptor;
      std::string tga =
          TgaFile(kWidth, kHeight, StoredPixels(descriptor), fields);
      tga.pop_back();
      ScratchDir dir;
      dir.Write("in.tga", tga);
      dir.Write("out.lmp", "earlier");
      bool read_failed = false;
      EXPECT_FALSE(IndexInStrips(dir, "in.tga", 10, threads, &read_failed));
      EXPECT_TRUE(read_failed);
      ExpectDirectoryHolds(dir, {{"in.tga", tga}, {"out.lmp", "earlier"}});
    }
  }
}

TEST(PictureStripsTest, IntoANamedPipeTheStripsComeInOrder) {
  // A pipe takes no writes at offsets: one row a strip on three threads,
  // each strip's indexes written after those of the strip before.
  for (const unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    ScratchDir dir;
    dir.Write("in.tga", TgaFile(kWidth, kHeight, StoredPixels(0x00)));
    ASSERT_EQ(mkfifo(dir.PathOf("out.lmp").c_str(), 0644), 0);
    std::string piped;
    std::thread reader([&] {
      std::ifstream pipe(dir.PathOf("out.lmp"), std::ios::binary);
      piped.assign(std::istreambuf_iterator<char>(pipe),
                   std::istreambuf_iterator<char>());
    });
    // The output opens the pipe without waiting: it can once the reader has.
    std::optional<OutputFile> output;
    while (!output) output = OutputFile::Create(dir.PathOf("out.lmp").c_str());
    EXPECT_FALSE(output->TakesWritesAtOffsets());
    std::optional<InputFile> input =
        InputFile::Open(dir.PathOf("in.tga").c_str());
    ASSERT_TRUE(input);
    TgaHeaderBytes bytes{};
    ASSERT_TRUE(input->ReadAt(0, bytes.data(), bytes.size()));
    std::optional<PictureStrips> strips =
        PictureStrips::Allocate(DecodeTgaHeader(bytes), 1, threads);
    ASSERT_TRUE(strips);
    EXPECT_EQ(strips->threads(), threads);
    const NearestIndexSearch search(TestPalette());
    EXPECT_TRUE(strips->WriteLmp(*input, search, *output));
    EXPECT_TRUE(output->Commit());
    reader.join();
    EXPECT_EQ(piped, ExpectedLmp());
  }
}

}  // namespace
