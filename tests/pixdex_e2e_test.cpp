// pixdex from the outside: each test runs the built program in a scratch
// directory and compares its whole transcript, its exit status, its standard
// error and the whole output file with bytes worked out by hand.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/file_bytes.h"
#include "tests/nearest_entry.h"
#include "tests/program_case.h"
#include "tests/transcripts.h"

namespace {

using transcript::kPaletteFound;
using transcript::kPaletteMissing;
using transcript::NotFound;
using transcript::PixdexConverted;
using transcript::PixdexRead;
using transcript::PixdexValidating;
using transcript::Resolution;
using transcript::Truncated;

struct Entry {
  int index;
  int red;
  int green;
  int blue;
};

// A palette file of 256 black entries except those named.
std::string PaletteFile(std::initializer_list<Entry> entries) {
  std::string bytes(768, '\0');
  for (const Entry& entry : entries) {
    bytes.replace(3 * entry.index, 3,
                  Rgb3(entry.red, entry.green, entry.blue));
  }
  return bytes;
}

// The palette most tests load: a few pure colours at low indexes, black
// everywhere else, so that a pixel of one of these colours has an index
// known in advance.
std::string TestPalette() {
  return PaletteFile({{1, 255, 0, 0},
                      {2, 0, 255, 0},
                      {3, 0, 0, 255},
                      {4, 255, 255, 255},
                      {5, 128, 128, 128},
                      {6, 255, 255, 0}});
}
// Their pixels as a TGA stores them, and their indexes in TestPalette.
const std::string kRed = Bgr(255, 0, 0);        // 1
const std::string kGreen = Bgr(0, 255, 0);      // 2
const std::string kBlue = Bgr(0, 0, 255);       // 3
const std::string kWhite = Bgr(255, 255, 255);  // 4
const std::string kGrey = Bgr(128, 128, 128);   // 5
const std::string kYellow = Bgr(255, 255, 0);   // 6

// A 1 x 1 picture whose pixel is white: index 254 in the built-in palette,
// where white stands at 254 and nowhere else.
std::string WhitePixelTga() { return TgaFile(1, 1, kWhite); }
const std::string kWhitePixelBuiltinLmp = Lmp(1, 1, "\xfe");

// Readable by the unprivileged user that some runs take, whatever the umask
// the file was made under.
void ReadableByAll(const ScratchDir& dir, const std::string& name) {
  ASSERT_EQ(chmod(dir.PathOf(name).c_str(), 0644), 0);
}

// pixdex converts `picture`, stored as pic.tga beside TestPalette as
// palette.lmp, into pic.lmp holding `lmp`, and leaves the other two as they
// were.
void ExpectConvertedWithTestPalette(const std::string& label,
                                    const std::string& picture, int width,
                                    int height, const std::string& lmp) {
  const DirectoryContents before = {{"palette.lmp", TestPalette()},
                                    {"pic.tga", picture}};
  DirectoryContents after = before;
  after["pic.lmp"] = lmp;
  RunProgramCase(ProgramCase(label)
                     .Runs("pixdex", {"pic.tga"})
                     .In(before)
                     .Prints(PixdexConverted("pic.tga", width, height,
                                             kPaletteFound, "pic.lmp"))
                     .Exits(0)
                     .Leaves(after));
}

// ---------------------------------------------------------------------------
// The command line and the input's name.

TEST(PixdexCommandLine, WithoutArgumentPrintsUsageAndTouchesNothing) {
  RunProgramCase(ProgramCase("no argument")
                     .Runs("pixdex", {})
                     .Prints(transcript::kPixdexUsage)
                     .Exits(1)
                     .Leaves({}));
}

TEST(PixdexCommandLine, NamesShorterThanFiveCharactersAreRefusedBeforeOpening) {
  // The length counts the whole argument, directory part included; the
  // check comes before the file is looked for, so a missing file gives the
  // same line.
  struct Case {
    const char* name;
    DirectoryContents files;
  };
  const Case cases[] = {
      {"a.tg", {{"a.tg", WhitePixelTga()}, {"d/", ""}}},
      {"d/ab", {{"d/ab", WhitePixelTga()}}},
      {"ab", {{"d/", ""}}},
      {"", {{"d/", ""}}},
  };
  for (const Case& c : cases) {
    RunProgramCase(ProgramCase(c.name)
                       .Runs("pixdex", {c.name})
                       .In(c.files)
                       .Prints(transcript::kPixdexNameTooShort)
                       .Exits(1)
                       .Leaves(c.files));
  }
}

TEST(PixdexCommandLine, OnlyTheFirstArgumentIsConverted) {
  RunProgramCase(
      ProgramCase("two arguments")
          .Runs("pixdex", {"a.tga", "b.tga"})
          .In({{"a.tga", WhitePixelTga()}, {"b.tga", WhitePixelTga()}})
          .Prints(PixdexConverted("a.tga", 1, 1, kPaletteMissing, "a.lmp"))
          .Exits(0)
          .Leaves({{"a.tga", WhitePixelTga()},
                   {"b.tga", WhitePixelTga()},
                   {"a.lmp", kWhitePixelBuiltinLmp}}));
}

TEST(PixdexCommandLine, WildcardInTheArgumentIsNotExpanded) {
  // The name is used as received: "*.tga" names no file here, even though
  // a.tga would match it as a pattern (a Windows C runtime may expand such
  // patterns in the command line unless told not to).
  RunProgramCase(ProgramCase("a pattern")
                     .Runs("pixdex", {"*.tga"})
                     .In({{"a.tga", WhitePixelTga()}})
                     .Prints(transcript::kPixdexBanner + NotFound("*.tga"))
                     .Exits(1)
                     .Leaves({{"a.tga", WhitePixelTga()}}));
}

TEST(PixdexOutputName, LastThreeCharactersBecomeLmp) {
  struct Case {
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {"a.tga", "a.lmp"},        // the shortest name accepted
      {"wall.tga", "wall.lmp"},
      {"WALL.TGA", "WALL.lmp"},  // the extension is replaced, not examined
      {"picture", "pictlmp"},    // no extension: its last letters go
      {"d/abc", "d/lmp"},        // five characters with the directory
  };
  for (const Case& c : cases) {
    DirectoryContents before = {{c.input, WhitePixelTga()}};
    if (std::string(c.input).rfind("d/", 0) != 0) before["d/"] = "";
    DirectoryContents after = before;
    after[c.output] = kWhitePixelBuiltinLmp;
    RunProgramCase(
        ProgramCase(c.input)
            .Runs("pixdex", {c.input})
            .In(before)
            .Prints(PixdexConverted(c.input, 1, 1, kPaletteMissing, c.output))
            .Exits(0)
            .Leaves(after));
  }
}

TEST(PixdexOutputName, PictureInASubdirectoryIsSavedBesideIt) {
  // palette.lmp is looked for in the current directory, not beside the
  // picture: the one in sub/ would give other indexes (9 for red, 8 for
  // white) than the one in the current directory (1 and 4).
  const DirectoryContents before = {
      {"palette.lmp", TestPalette()},
      {"sub/palette.lmp", PaletteFile({{8, 255, 255, 255}, {9, 255, 0, 0}})},
      {"sub/wall.tga", TgaFile(2, 1, kRed + kWhite)}};
  DirectoryContents after = before;
  after["sub/wall.lmp"] = Lmp(2, 1, "\x01\x04");
  RunProgramCase(ProgramCase("sub/wall.tga")
                     .Runs("pixdex", {"sub/wall.tga"})
                     .In(before)
                     .Prints(PixdexConverted("sub/wall.tga", 2, 1,
                                             kPaletteFound, "sub/wall.lmp"))
                     .Exits(0)
                     .Leaves(after));
}

// ---------------------------------------------------------------------------
// Opening and validating the picture.

TEST(PixdexInput, AnythingThatCannotBeReadAsAFileIsNotFound) {
  // Root reads any file; the unreadable one is unreadable to others.
  const bool as_unprivileged_user = ProgramsRunNatively() && geteuid() == 0;
  struct Case {
    const char* what;
    bool host_only;  // depends on the host's file system
    std::function<void(const ScratchDir&)> make;  // makes "pic.tga"
    std::string shown;  // what the directory shows at "pic.tga"
  };
  const Case cases[] = {
      {"missing", false, [](const ScratchDir&) {}, ""},
      {"directory", false,
       [](const ScratchDir& d) { d.MakeDirectory("pic.tga"); }, ""},
      {"named pipe", true,
       [](const ScratchDir& d) {
         ASSERT_EQ(mkfifo(d.PathOf("pic.tga").c_str(), 0644), 0);
         ReadableByAll(d, "pic.tga");
       },
       "<fifo>"},
      {"unreadable file", true,
       [](const ScratchDir& d) {
         d.Write("pic.tga", WhitePixelTga());
         std::filesystem::permissions(d.PathOf("pic.tga"),
                                      std::filesystem::perms::none);
       },
       geteuid() == 0 ? WhitePixelTga() : "<unreadable>"},
  };
  for (const Case& c : cases) {
    if (c.host_only && !ProgramsRunNatively()) continue;
    RunOptions options;
    options.as_unprivileged_user = as_unprivileged_user;
    DirectoryContents after;
    if (std::string(c.what) == "directory") after["pic.tga/"] = "";
    if (!c.shown.empty()) after["pic.tga"] = c.shown;
    RunProgramCase(ProgramCase(c.what)
                       .Runs("pixdex", {"pic.tga"})
                       .With(options)
                       .Prints(transcript::kPixdexBanner + NotFound("pic.tga"))
                       .Exits(1)
                       .Leaves(after),
                   c.make);
  }
}

TEST(PixdexInput, HeaderChecksRunInOrderAndEachStopsTheRun) {
  // The image type is checked before the depth, and both before the size
  // of the pixel block: the pictures here have no pixels at all. An earlier
  // output stays as it was.
  const std::string not_rgb = transcript::NotUncompressedRgb("pic.tga");
  const std::string not_24_bit = transcript::Not24Bit("pic.tga");
  struct Case {
    int image_type;
    int depth;
    std::string error;
  };
  const Case cases[] = {
      {10, 24, not_rgb}, {10, 16, not_rgb},    {1, 8, not_rgb},
      {2, 32, not_24_bit}, {2, 16, not_24_bit},
  };
  for (const Case& c : cases) {
    TgaFields fields;
    fields.image_type = static_cast<std::uint8_t>(c.image_type);
    fields.pixel_depth = static_cast<std::uint8_t>(c.depth);
    const DirectoryContents files = {{"pic.tga", TgaHeaderOf(4, 4, fields)},
                                     {"pic.lmp", "earlier output"}};
    RunProgramCase(ProgramCase(std::to_string(c.image_type) + "/" +
                               std::to_string(c.depth))
                       .Runs("pixdex", {"pic.tga"})
                       .In(files)
                       .Prints(PixdexValidating("pic.tga") + c.error)
                       .Exits(1)
                       .Leaves(files));
  }
}

TEST(PixdexInput, ShortFilesAreReportedAsTruncated) {
  // A file shorter than a header is reported right after the validation
  // line; one shorter than its header says (header, image ID, colour map,
  // 3 bytes a pixel) right after the resolution.
  const std::string one_pixel_header = TgaHeaderOf(1, 1);
  TgaFields id4;
  id4.image_id = "abcd";
  TgaFields map1x24;
  map1x24.color_map_type = 1;
  map1x24.color_map_length = 1;
  map1x24.color_map_entry_size = 24;
  TgaFields id2;
  id2.image_id = "xy";
  struct Case {
    const char* what;
    std::string file;
    std::string lines_after_validating;
  };
  const Case cases[] = {
      {"empty file", "", ""},
      {"17 bytes", one_pixel_header.substr(0, 17), ""},
      {"header only", one_pixel_header, Resolution(1, 1)},
      {"one byte of pixels missing",
       TgaFile(2, 1, kRed + std::string("\x00\x00", 2)), Resolution(2, 1)},
      {"image ID missing", TgaHeaderOf(1, 1, id4) + kRed, Resolution(1, 1)},
      {"colour map missing", TgaHeaderOf(1, 1, map1x24) + kRed,
       Resolution(1, 1)},
      {"no pixels, image ID missing", TgaHeaderOf(0, 0, id2), Resolution(0, 0)},
  };
  for (const Case& c : cases) {
    const DirectoryContents files = {{"pic.tga", c.file},
                                     {"pic.lmp", "earlier output"}};
    RunProgramCase(ProgramCase(c.what)
                       .Runs("pixdex", {"pic.tga"})
                       .In(files)
                       .Prints(PixdexValidating("pic.tga") +
                               c.lines_after_validating + Truncated("pic.tga"))
                       .Exits(1)
                       .Leaves(files));
  }
}

// ---------------------------------------------------------------------------
// Converting.

TEST(PixdexConvert, BuiltinPaletteTranscriptAndPictureByteOrder) {
  // A 3 x 2 picture. The TGA stores the bottom row first:
  //   bottom row (stored first):  (15,11,7)  grey 235  grey 15
  //   top row (stored second):    white      black     grey 107
  // Built-in entries that match exactly, each the first of its colour:
  // grey 0..15 are the grey ramp 0, 15, 31, ..., 235; 16 is (15,11,7); 254
  // is the only white. The LMP stores the top row first.
  const std::string tga =
      TgaFile(3, 2,
              Bgr(15, 11, 7) + Bgr(235, 235, 235) + Bgr(15, 15, 15) +
                  Bgr(255, 255, 255) + Bgr(0, 0, 0) + Bgr(107, 107, 107));
  RunProgramCase(
      ProgramCase("3 x 2")
          .Runs("pixdex", {"wall.tga"})
          .In({{"wall.tga", tga}})
          .Prints(
              PixdexConverted("wall.tga", 3, 2, kPaletteMissing, "wall.lmp"))
          .Exits(0)
          .Leaves({{"wall.tga", tga},
                   {"wall.lmp",
                    std::string("\x03\x00\x00\x00\x02\x00\x00\x00"  // 3 x 2
                                "\xfe\x00\x07"   // white black 107
                                "\x10\x0f\x01",  // (15,11,7) 235 15
                                14)}}));
}

TEST(PixdexConvert, LoadedPaletteDecidesEveryIndex) {
  struct Case {
    const char* what;
    std::string palette;
    std::string pixels;  // one row
    std::string indexes;
  };
  const Case cases[] = {
      // Exact matches; red also stands at 30 but the lower index wins.
      {"exact colours",
       PaletteFile({{1, 255, 0, 0}, {2, 0, 255, 0}, {30, 255, 0, 0}}),
       kGreen + kRed + Bgr(0, 0, 0), std::string("\x02\x01\x00", 3)},
      // Grey 107 is built-in entry 7, but only the loaded palette counts;
      // against 256 black entries white is 765 from each of 0..254, none
      // nearer than the starting best, so it keeps index 255.
      {"all black", PaletteFile({}), Bgr(107, 107, 107) + kWhite,
       std::string("\x00\xff", 2)},
      // (105,105,105) is 15 from entry 10 and from entry 20: the lower
      // wins. (10,200,30) equals entry 255, which is never examined; the
      // nearest of the others is green at 2 (10 + 55 + 30 = 95 away).
      {"ties and entry 255",
       PaletteFile({{2, 0, 255, 0},
                    {10, 100, 100, 100},
                    {20, 110, 110, 110},
                    {255, 10, 200, 30}}),
       Bgr(105, 105, 105) + Bgr(10, 200, 30), "\x0a\x02"},
  };
  for (const Case& c : cases) {
    const int width = static_cast<int>(c.pixels.size() / 3);
    const DirectoryContents files = {
        {"palette.lmp", c.palette},
        {"pic.tga", TgaFile(static_cast<std::uint16_t>(width), 1, c.pixels)}};
    DirectoryContents after = files;
    after["pic.lmp"] = Lmp(static_cast<std::uint32_t>(width), 1, c.indexes);
    RunProgramCase(ProgramCase(c.what)
                       .Runs("pixdex", {"pic.tga"})
                       .In(files)
                       .Prints(PixdexConverted("pic.tga", width, 1,
                                               kPaletteFound, "pic.lmp"))
                       .Exits(0)
                       .Leaves(after));
  }
}

// A picture large enough that its colours are not compared with every
// entry: random colours, one pixel in eight the colour of a random entry
// (entry 255 among them), against a palette of random dark colours (each
// channel below 128), some of which stand twice, so that the brightest
// pixels lie 255 or more from every entry. Every pixel must still get the
// index of the rule.
TEST(PixdexConvert, LargePictureGivesEveryPixelTheIndexOfTheRule) {
  constexpr std::uint16_t kWidth = 640;
  constexpr std::uint16_t kHeight = 480;
  std::uint32_t state = 12345;
  const auto next_byte = [&state] {
    state = state * 1664525u + 1013904223u;  // a linear congruential step
    return static_cast<int>(state >> 24);
  };
  std::string palette;
  for (int i = 0; i < 256; ++i) {
    if (i % 16 == 15) {
      palette += palette.substr(3 * (i - 8), 3);  // the colour of entry i - 8
    } else {
      palette += Rgb3(next_byte() / 2, next_byte() / 2, next_byte() / 2);
    }
  }
  std::string pixels;
  std::string indexes(std::size_t{kWidth} * kHeight, '\0');
  for (int row = 0; row < kHeight; ++row) {  // stored bottom row first
    for (int column = 0; column < kWidth; ++column) {
      int red = next_byte();
      int green = next_byte();
      int blue = next_byte();
      if (red % 8 == 0) {
        const int entry = next_byte();
        red = static_cast<unsigned char>(palette[3 * entry]);
        green = static_cast<unsigned char>(palette[3 * entry + 1]);
        blue = static_cast<unsigned char>(palette[3 * entry + 2]);
      }
      pixels += Bgr(red, green, blue);
      indexes[std::size_t{kWidth} * (kHeight - 1 - row) + column] =
          NearestIndexByTheRule(palette, red, green, blue);
    }
  }
  const DirectoryContents files = {
      {"palette.lmp", palette}, {"pic.tga", TgaFile(kWidth, kHeight, pixels)}};
  DirectoryContents after = files;
  after["pic.lmp"] = Lmp(kWidth, kHeight, indexes);
  RunProgramCase(ProgramCase("640 x 480")
                     .Runs("pixdex", {"pic.tga"})
                     .In(files)
                     .Prints(PixdexConverted("pic.tga", kWidth, kHeight,
                                             kPaletteFound, "pic.lmp"))
                     .Exits(0)
                     .Leaves(after));
}

TEST(PixdexConvert, LongerPaletteFileIsFoundAndItsFirst768BytesUsed) {
  // 232 bytes of white after the palette: read from anywhere but the start,
  // entries 1 and 4 would not be red and white.
  const DirectoryContents files = {
      {"palette.lmp", TestPalette() + std::string(232, '\xff')},
      {"pic.tga", TgaFile(2, 1, kRed + kWhite)}};
  DirectoryContents after = files;
  after["pic.lmp"] = Lmp(2, 1, "\x01\x04");
  RunProgramCase(
      ProgramCase("1000 bytes")
          .Runs("pixdex", {"pic.tga"})
          .In(files)
          .Prints(PixdexConverted("pic.tga", 2, 1, kPaletteFound, "pic.lmp"))
          .Exits(0)
          .Leaves(after));
}

TEST(PixdexConvert, ShortPaletteFileIsReportedAsTruncated) {
  // An earlier output stays as it was.
  for (std::size_t size : {std::size_t{0}, std::size_t{767}}) {
    const DirectoryContents files = {
        {"palette.lmp", TestPalette().substr(0, size)},
        {"pic.tga", TgaFile(1, 1, kRed)},
        {"pic.lmp", "earlier output"}};
    RunProgramCase(ProgramCase(size == 0 ? "empty palette.lmp" : "767 bytes")
                       .Runs("pixdex", {"pic.tga"})
                       .In(files)
                       .Prints(PixdexRead("pic.tga", 1, 1) + kPaletteFound +
                               Truncated("palette.lmp"))
                       .Exits(1)
                       .Leaves(files));
  }
}

TEST(PixdexConvert, PaletteFileThatCannotBeReadIsTreatedAsMissing) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's file system";
  struct Case {
    const char* what;
    std::function<void(const ScratchDir&)> make;  // makes "palette.lmp"
    std::string shown;  // what the directory shows at "palette.lmp"
  };
  const Case cases[] = {
      {"unreadable file",
       [](const ScratchDir& d) {
         d.Write("palette.lmp", TestPalette());
         std::filesystem::permissions(d.PathOf("palette.lmp"),
                                      std::filesystem::perms::none);
       },
       geteuid() == 0 ? TestPalette() : "<unreadable>"},
      {"named pipe",
       [](const ScratchDir& d) {
         ASSERT_EQ(mkfifo(d.PathOf("palette.lmp").c_str(), 0644), 0);
         ReadableByAll(d, "palette.lmp");
       },
       "<fifo>"},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.as_unprivileged_user = geteuid() == 0;
    RunProgramCase(
        ProgramCase(c.what)
            .Runs("pixdex", {"pic.tga"})
            .In({{"pic.tga", WhitePixelTga()}})
            .With(options)
            .Prints(
                PixdexConverted("pic.tga", 1, 1, kPaletteMissing, "pic.lmp"))
            .Exits(0)
            // White is 254 in the built-in palette, 4 in the one unread.
            .Leaves({{"palette.lmp", c.shown},
                     {"pic.tga", WhitePixelTga()},
                     {"pic.lmp", kWhitePixelBuiltinLmp}}),
        [&c](const ScratchDir& d) {
          // Writable by the unprivileged user, who cannot read palette.lmp.
          std::filesystem::permissions(d.path(), std::filesystem::perms::all);
          c.make(d);
        });
  }
}

TEST(PixdexConvert, WidthIsReadFromBothOfItsBytes) {
  // 300 = 0x012C: read from its low byte alone it would be 44. All pixels
  // black (built-in 0) but the last, white (254).
  std::string pixels;
  for (int i = 0; i < 299; ++i) pixels += Bgr(0, 0, 0);
  pixels += kWhite;
  const std::string tga = TgaFile(300, 1, pixels);
  RunProgramCase(
      ProgramCase("300 x 1")
          .Runs("pixdex", {"wide.tga"})
          .In({{"wide.tga", tga}})
          .Prints(
              PixdexConverted("wide.tga", 300, 1, kPaletteMissing, "wide.lmp"))
          .Exits(0)
          .Leaves(
              {{"wide.tga", tga},
               {"wide.lmp", std::string("\x2c\x01\x00\x00\x01\x00\x00\x00", 8) +
                                std::string(299, '\0') + "\xfe"}}));
}

TEST(PixdexConvert, PicturesWithoutPixelsGiveJustTheHeader) {
  struct Case {
    std::uint16_t width;
    std::uint16_t height;
    std::string lmp;
  };
  const Case cases[] = {
      {0, 0, std::string(8, '\0')},
      {3, 0, std::string("\x03\x00\x00\x00\x00\x00\x00\x00", 8)},
      {0, 3, std::string("\x00\x00\x00\x00\x03\x00\x00\x00", 8)},
  };
  for (const Case& c : cases) {
    const std::string tga = TgaFile(c.width, c.height, "");
    RunProgramCase(
        ProgramCase(std::to_string(c.width) + " x " + std::to_string(c.height))
            .Runs("pixdex", {"none.tga"})
            .In({{"none.tga", tga}})
            .Prints(PixdexConverted("none.tga", c.width, c.height,
                                    kPaletteMissing, "none.lmp"))
            .Exits(0)
            .Leaves({{"none.tga", tga}, {"none.lmp", c.lmp}}));
  }
}

// ---------------------------------------------------------------------------
// Where the pixels start and in which order they are stored.

TEST(PixdexPixelBlock, StartsAfterTheImageIdAndTheColourMap) {
  // Two pixels, red and green (1 and 2 in TestPalette), after whatever the
  // header says stands before them. The skipped bytes are white, so that
  // reading from the wrong place gives other indexes.
  struct Case {
    const char* what;
    int id_length;
    int color_map_type;
    int map_length;
    int map_entry_bits;
    int map_bytes;  // what the map takes in the file
  };
  const Case cases[] = {
      {"image ID of 3", 3, 0, 0, 0, 0},
      {"image ID of 255", 255, 0, 0, 0, 0},
      {"2 map entries of 24 bits", 0, 1, 2, 24, 6},
      {"2 map entries of 15 bits, 2 bytes each", 0, 1, 2, 15, 4},
      {"image ID of 2, 1 map entry of 32 bits", 2, 1, 1, 32, 4},
      {"map type 1 with no entries", 0, 1, 0, 24, 0},
      {"map fields without a map (type 0)", 0, 0, 2, 24, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TgaFields fields;
    fields.image_id =
        std::string(static_cast<std::size_t>(c.id_length), '\xff');
    fields.color_map_type = static_cast<std::uint8_t>(c.color_map_type);
    fields.color_map_length = static_cast<std::uint16_t>(c.map_length);
    fields.color_map_entry_size = static_cast<std::uint8_t>(c.map_entry_bits);
    fields.color_map =
        std::string(static_cast<std::size_t>(c.map_bytes), '\xff');
    ExpectConvertedWithTestPalette(c.what,
                                   TgaFile(2, 1, kRed + kGreen, fields), 2, 1,
                                   Lmp(2, 1, "\x01\x02"));
  }
}

TEST(PixdexPixelBlock, DescriptorOrientationBitsComeOutUpright) {
  // The picture seen upright, top row first, with its TestPalette indexes:
  //   red   green  blue     1 2 3
  //   white grey   yellow   4 5 6
  // Bit 5 of the descriptor: rows stored top row first; bit 4: pixels of a
  // row stored right to left. Bits 0-3 (alpha bits) leave the order alone.
  const std::string top_ltr = kRed + kGreen + kBlue;
  const std::string bottom_ltr = kWhite + kGrey + kYellow;
  const std::string top_rtl = kBlue + kGreen + kRed;
  const std::string bottom_rtl = kYellow + kGrey + kWhite;
  struct Case {
    int descriptor;
    std::string stored;
  };
  const Case cases[] = {
      {0x00, bottom_ltr + top_ltr},
      {0x20, top_ltr + bottom_ltr},
      {0x10, bottom_rtl + top_rtl},
      {0x30, top_rtl + bottom_rtl},
      {0x08, bottom_ltr + top_ltr},
      {0x28, top_ltr + bottom_ltr},
  };
  for (const Case& c : cases) {
    TgaFields fields;
    fields.descriptor = static_cast<std::uint8_t>(c.descriptor);
    ExpectConvertedWithTestPalette(
        "descriptor " + std::to_string(c.descriptor),
        TgaFile(3, 2, c.stored, fields), 3, 2,
        Lmp(3, 2, "\x01\x02\x03\x04\x05\x06"));
  }
}

// ---------------------------------------------------------------------------
// Never replacing an input.

TEST(PixdexOwnInput, OutputThatWouldReplaceAnInputIsRefused) {
  // Each case converts a one-pixel picture; "palette.lmp", when there is
  // one, is TestPalette. Every file stays as it was, read through the links.
  struct Case {
    const char* what;
    const char* input;
    bool palette;
    std::function<void(const ScratchDir&)> make;  // makes the other files
    const char* output;
    DirectoryContents files;  // everything in the directory
  };
  const Case cases[] = {
      {"picture stored as x.lmp",
       "x.lmp",
       false,
       [](const ScratchDir&) {},
       "x.lmp",
       {{"x.lmp", WhitePixelTga()}}},
      {"palette.tga beside the palette read",
       "palette.tga",
       true,
       [](const ScratchDir&) {},
       "palette.lmp",
       {{"palette.tga", WhitePixelTga()}, {"palette.lmp", TestPalette()}}},
      {"the palette read under another spelling",
       "./palette.tga",
       true,
       [](const ScratchDir&) {},
       "./palette.lmp",
       {{"palette.tga", WhitePixelTga()}, {"palette.lmp", TestPalette()}}},
      {"output linked to the palette read",
       "link.tga",
       true,
       [](const ScratchDir& d) {
         std::filesystem::create_symlink("palette.lmp", d.PathOf("link.lmp"));
       },
       "link.lmp",
       {{"link.tga", WhitePixelTga()},
        {"palette.lmp", TestPalette()},
        {"link.lmp", TestPalette()}}},
      {"output a hard link of the picture",
       "pic.tga",
       false,
       [](const ScratchDir& d) {
         std::filesystem::create_hard_link(d.PathOf("pic.tga"),
                                           d.PathOf("pic.lmp"));
       },
       "pic.lmp",
       {{"pic.tga", WhitePixelTga()}, {"pic.lmp", WhitePixelTga()}}},
  };
  for (const Case& c : cases) {
    DirectoryContents before = {{c.input, WhitePixelTga()}};
    if (c.palette) before["palette.lmp"] = TestPalette();
    RunProgramCase(ProgramCase(c.what)
                       .Runs("pixdex", {c.input})
                       .In(before)
                       .Prints(PixdexRead(c.input, 1, 1) +
                               (c.palette ? kPaletteFound : kPaletteMissing) +
                               transcript::WouldOverwriteAnInput(c.output))
                       .Exits(1)
                       .Leaves(c.files),
                   c.make);
  }
}

TEST(PixdexOwnInput, PaletteNamedOutputIsWrittenWhenNoPaletteWasRead) {
  // Without a palette.lmp in the current directory, palette.tga may become
  // palette.lmp; in a subdirectory it never names the palette read.
  RunProgramCase(ProgramCase("no palette.lmp")
                     .Runs("pixdex", {"palette.tga"})
                     .In({{"palette.tga", WhitePixelTga()}})
                     .Prints(PixdexConverted("palette.tga", 1, 1,
                                             kPaletteMissing, "palette.lmp"))
                     .Exits(0)
                     .Leaves({{"palette.tga", WhitePixelTga()},
                              {"palette.lmp", kWhitePixelBuiltinLmp}}));
  RunProgramCase(ProgramCase("in a subdirectory")
                     .Runs("pixdex", {"sub/palette.tga"})
                     .In({{"palette.lmp", TestPalette()},
                          {"sub/palette.tga", WhitePixelTga()}})
                     .Prints(PixdexConverted("sub/palette.tga", 1, 1,
                                             kPaletteFound, "sub/palette.lmp"))
                     .Exits(0)
                     .Leaves({{"palette.lmp", TestPalette()},
                              {"sub/palette.tga", WhitePixelTga()},
                              {"sub/palette.lmp", Lmp(1, 1, "\x04")}}));
}

// ---------------------------------------------------------------------------
// Writing the output into place.

TEST(PixdexOutput, NewFileGetsTheModeOfAPlainCreate) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's permissions";
  for (mode_t mask : {mode_t{022}, mode_t{027}, mode_t{002}, mode_t{077}}) {
    RunOptions options;
    options.file_creation_mask = static_cast<int>(mask);
    RunProgramCase(
        ProgramCase("umask " + std::to_string(mask))
            .Runs("pixdex", {"wall.tga"})
            .In({{"wall.tga", WhitePixelTga()}})
            .With(options)
            .Prints(
                PixdexConverted("wall.tga", 1, 1, kPaletteMissing, "wall.lmp"))
            .Exits(0)
            .Leaves({{"wall.tga", WhitePixelTga()},
                     {"wall.lmp", kWhitePixelBuiltinLmp}}),
        {}, [mask](const ScratchDir& dir) {
          struct stat status;
          ASSERT_EQ(stat(dir.PathOf("wall.lmp").c_str(), &status), 0);
          EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
        });
  }
}

}  // namespace
