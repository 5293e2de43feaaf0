// swatchgrab run from end to end: a 16 x 16 swatch in, "palette.lmp" out,
// with the whole transcript, the exit status and every file of the working
// directory checked afterwards.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/directory_contents.h"
#include "tests/file_bytes.h"
#include "tests/program_runner.h"

namespace {

const std::string kBanner =
    "SWATCHGRAB V1.0 by Orlowyn\n"
    "============================\n\n";

// What stands in "palette.lmp" before a run; a failed run must leave it.
const std::string kEarlierPalette(768, '\x5A');

// Entry i of the test palette: red i, green a step of 37 (odd, so it never
// repeats within 256 entries), blue 255 - i. No two entries and no two
// channels of an entry agree throughout, so a swapped channel, row or
// column shows in the bytes.
std::string EntryRgb(int i) { return Rgb3(i, (37 * i + 11) % 256, 255 - i); }
std::string EntryBgr(int i) { return Bgr(i, (37 * i + 11) % 256, 255 - i); }

std::string ExpectedPalette() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += EntryRgb(i);
  return bytes;
}

// The 768 pixel bytes of the swatch whose pixel at column c of row y,
// counted from the top, is entry 16y + c, stored in the given order.
std::string SwatchPixels(bool top_row_first = false,
                         bool right_to_left = false) {
  std::string pixels;
  for (int stored_row = 0; stored_row < 16; ++stored_row) {
    const int y = top_row_first ? stored_row : 15 - stored_row;
    for (int stored_column = 0; stored_column < 16; ++stored_column) {
      const int c = right_to_left ? 15 - stored_column : stored_column;
      pixels += EntryBgr(16 * y + c);
    }
  }
  return pixels;
}

std::string Opened(const std::string& path) {
  return "Opening " + path + "... \nValidating TARGA Header... \n";
}

std::string Success(const std::string& path) {
  return kBanner + Opened(path) +
         "Reading TARGA buffer... \n"
         "Flipping buffer and sorting BGR > RGB... \n"
         "Saving output to palette.lmp... \n";
}

TEST(Swatchgrab, TopLeftRedAndBottomRightBlueBecomeTheFirstAndLastEntries) {
  // Stored bottom row first: the bottom-right pixel is the 16th of the
  // file's first row (pixel bytes 45-47), the top-left pixel the first of
  // its last row (pixel bytes 720-722). Both stored blue, green, red.
  std::string pixels(768, '\0');
  pixels.replace(45, 3, "\xFF\x00\x00", 3);
  pixels.replace(720, 3, "\x00\x00\xFF", 3);
  std::string palette(768, '\0');
  palette.replace(0, 3, "\xFF\x00\x00", 3);
  palette.replace(765, 3, "\x00\x00\xFF", 3);

  ScratchDir dir;
  dir.Write("swatch.tga", TgaFile(16, 16, pixels));
  const RunResult run = RunProgram("swatchgrab", {"swatch.tga"}, dir.path());
  EXPECT_EQ(run.out, Success("swatch.tga"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
  ExpectDirectoryHolds(
      dir, {{"swatch.tga", TgaFile(16, 16, pixels)}, {"palette.lmp", palette}});
}

struct GrabCase {
  const char* label;
  std::string input;
  TgaFields fields;
  bool top_row_first;
  bool right_to_left;
  std::string after_pixels;
  std::vector<std::string> extra_args;
};

TEST(Swatchgrab, EverySwatchLayoutGivesThePaletteInReadingOrder) {
  TgaFields top_left;
  top_left.descriptor = 0x20;
  TgaFields bottom_right;
  bottom_right.descriptor = 0x10;
  TgaFields top_right;
  top_right.descriptor = 0x30;
  TgaFields with_id;
  with_id.image_id = "drawn by hand";
  TgaFields with_map;  // 3 entries of 15 bits: 2 bytes each
  with_map.image_id = "ab";
  with_map.color_map_type = 1;
  with_map.color_map_length = 3;
  with_map.color_map_entry_size = 15;
  with_map.color_map = "\x01\x02\x03\x04\x05\x06";
  TgaFields map_fields_without_map;
  map_fields_without_map.color_map_length = 5;
  map_fields_without_map.color_map_entry_size = 24;
  const std::string footer("\0\0\0\0\0\0\0\0TRUEVISION-XFILE.\0", 26);

  const std::vector<GrabCase> cases = {
      {"bottom-left origin", "swatch.tga", {}, false, false, "", {}},
      {"top-left origin", "swatch.tga", top_left, true, false, "", {}},
      {"bottom-right origin", "swatch.tga", bottom_right, false, true, "", {}},
      {"top-right origin", "swatch.tga", top_right, true, true, "", {}},
      {"image ID skipped", "swatch.tga", with_id, false, false, "", {}},
      {"image ID and colour map skipped", "swatch.tga", with_map, false, false,
       "", {}},
      {"colour map fields without a colour map", "swatch.tga",
       map_fields_without_map, false, false, "", {}},
      {"bytes after the pixels ignored", "swatch.tga", {}, false, false,
       footer, {}},
      {"input elsewhere, output here", "art/swatch", {}, false, false, "", {}},
      {"only the first argument used", "swatch.tga", {}, false, false, "",
       {"palette.lmp"}},
  };
  for (const GrabCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string swatch = TgaFile(
        16, 16, SwatchPixels(c.top_row_first, c.right_to_left) + c.after_pixels,
        c.fields);
    ScratchDir dir;
    WriteFiles(dir, {{c.input, swatch}, {"palette.lmp", kEarlierPalette}});
    std::vector<std::string> args = {c.input};
    args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());

    const RunResult run = RunProgram("swatchgrab", args, dir.path());
    EXPECT_EQ(run.out, Success(c.input));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
    ExpectDirectoryHolds(dir,
                         {{c.input, swatch}, {"palette.lmp", ExpectedPalette()}});
  }
}

struct RefusalCase {
  const char* label;
  std::vector<std::string> args;
  Files files;  // "palette.lmp" holds kEarlierPalette unless given here
  std::string transcript;  // after the banner
};

TgaFields Type(std::uint8_t image_type, std::uint8_t pixel_depth = 24) {
  TgaFields fields;
  fields.image_type = image_type;
  fields.pixel_depth = pixel_depth;
  return fields;
}

TEST(Swatchgrab, RefusedRunsSayWhyAndLeaveEveryFileAsItWas) {
  const std::string pixels = SwatchPixels();
  const std::string swatch = TgaFile(16, 16, pixels);
  TgaFields with_id;
  with_id.image_id = "ID";
  TgaFields with_map;  // 2 entries of 15 bits: 4 bytes in all
  with_map.color_map_type = 1;
  with_map.color_map_length = 2;
  with_map.color_map_entry_size = 15;
  with_map.color_map = "\x01\x02\x03\x04";
  const std::string refused_type =
      "[ERROR] swatch.tga needs to be an uncompressed, RGB image!\n";
  const std::string truncated = "[ERROR] swatch.tga is truncated!\n";
  const std::string own_input =
      "Reading TARGA buffer... \n"
      "Flipping buffer and sorting BGR > RGB... \n"
      "[ERROR] Output palette.lmp would overwrite an input!\n";

  const std::vector<RefusalCase> cases = {
      {"no argument", {}, {},
       "[ERROR] No .TGA file specified.\n\nUsage: swatchgrab input.tga"},
      {"missing input", {"missing.tga"}, {},
       "Opening missing.tga... [FAIL]\n[ERROR] Cannot find missing.tga!\n"},
      {"empty file", {"swatch.tga"}, {{"swatch.tga", ""}},
       Opened("swatch.tga") + truncated},
      {"17 bytes of header", {"swatch.tga"},
       {{"swatch.tga", swatch.substr(0, 17)}}, Opened("swatch.tga") + truncated},
      {"run-length encoded", {"swatch.tga"},
       {{"swatch.tga", TgaFile(16, 16, pixels, Type(10))}},
       Opened("swatch.tga") + refused_type},
      {"colour-mapped", {"swatch.tga"},
       {{"swatch.tga", TgaFile(16, 16, std::string(256, '\x01'), Type(1, 8))}},
       Opened("swatch.tga") + refused_type},
      {"type checked before depth and size", {"swatch.tga"},
       {{"swatch.tga", TgaFile(17, 17, pixels, Type(10, 32))}},
       Opened("swatch.tga") + refused_type},
      {"depth checked before size", {"swatch.tga"},
       {{"swatch.tga", TgaFile(17, 17, pixels, Type(2, 32))}},
       Opened("swatch.tga") + "[ERROR] swatch.tga is not 24bit!\n"},
      {"width checked before height", {"swatch.tga"},
       {{"swatch.tga", TgaFile(17, 17, pixels)}},
       Opened("swatch.tga") + "[ERROR] swatch.tga width is not 16!\n"},
      {"width 272, whose low byte is 16", {"swatch.tga"},
       {{"swatch.tga", TgaFile(272, 16, pixels)}},
       Opened("swatch.tga") + "[ERROR] swatch.tga width is not 16!\n"},
      {"height 17", {"swatch.tga"}, {{"swatch.tga", TgaFile(16, 17, pixels)}},
       Opened("swatch.tga") + "[ERROR] swatch.tga height is not 16!\n"},
      {"height 272", {"swatch.tga"}, {{"swatch.tga", TgaFile(16, 272, pixels)}},
       Opened("swatch.tga") + "[ERROR] swatch.tga height is not 16!\n"},
      {"size checked before the file's length", {"swatch.tga"},
       {{"swatch.tga", TgaHeaderOf(17, 16)}},
       Opened("swatch.tga") + "[ERROR] swatch.tga width is not 16!\n"},
      {"pixels one byte short", {"swatch.tga"},
       {{"swatch.tga", swatch.substr(0, 785)}}, Opened("swatch.tga") + truncated},
      {"pixels short by the image ID", {"swatch.tga"},
       {{"swatch.tga", TgaFile(16, 16, pixels.substr(0, 766), with_id)}},
       Opened("swatch.tga") + truncated},
      // 789 bytes: enough if the colour map were left out (786) or its
      // 15-bit entries taken as 1 byte (788), one short of 18 + 4 + 768.
      {"pixels short by the colour map", {"swatch.tga"},
       {{"swatch.tga", TgaFile(16, 16, pixels.substr(0, 767), with_map)}},
       Opened("swatch.tga") + truncated},
      {"own output as input", {"palette.lmp"}, {{"palette.lmp", swatch}},
       Opened("palette.lmp") + own_input},
      {"own output by another path", {"./palette.lmp"},
       {{"palette.lmp", swatch}}, Opened("./palette.lmp") + own_input},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.label);
    Files files = c.files;
    files.emplace("palette.lmp", kEarlierPalette);
    ScratchDir dir;
    WriteFiles(dir, files);

    const RunResult run = RunProgram("swatchgrab", c.args, dir.path());
    EXPECT_EQ(run.out, kBanner + c.transcript);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 1);
    ExpectDirectoryHolds(dir, files);
  }
}

TEST(Swatchgrab, AnOutputThatCannotBeWrittenIsReportedAndNothingIsLeft) {
  ScratchDir dir;
  const std::string swatch = TgaFile(16, 16, SwatchPixels());
  dir.Write("swatch.tga", swatch);
  dir.MakeDirectory("palette.lmp");

  const RunResult run = RunProgram("swatchgrab", {"swatch.tga"}, dir.path());
  EXPECT_EQ(run.out, Success("swatch.tga") + "[ERROR] Cannot write palette.lmp!\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"palette.lmp", "swatch.tga"}));
  EXPECT_TRUE(dir.List("palette.lmp").empty());
  EXPECT_EQ(dir.Read("swatch.tga"), swatch);
}

TEST(Swatchgrab, AnEarlierPaletteIsReplacedByANewFileNotOverwritten) {
  ScratchDir dir;
  dir.Write("swatch.tga", TgaFile(16, 16, SwatchPixels()));
  dir.Write("palette.lmp", kEarlierPalette);
  ASSERT_EQ(chmod(dir.PathOf("palette.lmp").c_str(), 0600), 0);
  ASSERT_EQ(link(dir.PathOf("palette.lmp").c_str(),
                 dir.PathOf("kept.lmp").c_str()),
            0);

  const RunResult run = RunProgram("swatchgrab", {"swatch.tga"}, dir.path());
  EXPECT_EQ(run.out, Success("swatch.tga"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
  ExpectDirectoryHolds(dir, {{"swatch.tga", TgaFile(16, 16, SwatchPixels())},
                             {"palette.lmp", ExpectedPalette()},
                             {"kept.lmp", kEarlierPalette}});
  if (ProgramsRunNatively()) {
    // The new file has the permission bits of the one it replaced.
    struct stat status;
    ASSERT_EQ(stat(dir.PathOf("palette.lmp").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600);
  }
}

}  // namespace
