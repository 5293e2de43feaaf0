// swatchgrab run from end to end: a 16 x 16 swatch in, "palette.lmp" out,
// with the whole transcript, the exit status and every file of the working
// directory checked afterwards.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/directory_contents.h"
#include "tests/file_bytes.h"
#include "tests/program_case.h"
#include "tests/transcripts.h"

namespace {

// What stands in "palette.lmp" before a run; a failed run must leave it.
const std::string kEarlierPalette(768, '\x5A');

// The palette that the swatches show, in which a swapped channel, row or
// column shows in the bytes.
const std::string kPalette = Step37PaletteFile();

// The 768 pixel bytes of the swatch of kPalette whose pixel at column c of
// row y, counted from the top, is entry 16y + c, stored in the given order.
std::string SwatchPixels(bool top_row_first = false,
                         bool right_to_left = false) {
  std::string pixels;
  for (int stored_row = 0; stored_row < 16; ++stored_row) {
    const int y = top_row_first ? stored_row : 15 - stored_row;
    for (int stored_column = 0; stored_column < 16; ++stored_column) {
      const int c = right_to_left ? 15 - stored_column : stored_column;
      pixels += EntryAsBgr(kPalette, 16 * y + c);
    }
  }
  return pixels;
}

using transcript::SwatchgrabGrabbed;
using transcript::SwatchgrabValidating;
using transcript::Truncated;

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
  ExpectRun(run, SwatchgrabGrabbed("swatch.tga"), 0);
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
    const std::string swatch = TgaFile(
        16, 16, SwatchPixels(c.top_row_first, c.right_to_left) + c.after_pixels,
        c.fields);
    std::vector<std::string> args = {c.input};
    args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());
    RunProgramCase(
        ProgramCase(c.label)
            .Runs("swatchgrab", args)
            .In({{c.input, swatch}, {"palette.lmp", kEarlierPalette}})
            .Prints(SwatchgrabGrabbed(c.input))
            .Exits(0)
            .Leaves({{c.input, swatch}, {"palette.lmp", kPalette}}));
  }
}

struct RefusalCase {
  const char* label;
  std::vector<std::string> args;
  DirectoryContents
      files;  // "palette.lmp" holds kEarlierPalette unless given here
  std::string transcript;  // the whole of standard output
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
  const std::string validating = SwatchgrabValidating("swatch.tga");
  const std::string refused_type =
      validating + transcript::NotUncompressedRgb("swatch.tga");
  const std::string truncated = validating + Truncated("swatch.tga");
  const std::string width_not_16 =
      validating + transcript::WidthNot16("swatch.tga");
  const std::string height_not_16 =
      validating + transcript::HeightNot16("swatch.tga");
  const auto own_input = [](const std::string& path) {
    return transcript::SwatchgrabRead(path) + transcript::kSwatchgrabFlipping +
           transcript::WouldOverwriteAnInput("palette.lmp");
  };

  const std::vector<RefusalCase> cases = {
      {"no argument", {}, {}, transcript::kSwatchgrabUsage},
      {"missing input", {"missing.tga"}, {},
       transcript::kSwatchgrabBanner + transcript::NotFound("missing.tga")},
      {"empty file", {"swatch.tga"}, {{"swatch.tga", ""}}, truncated},
      {"17 bytes of header", {"swatch.tga"},
       {{"swatch.tga", swatch.substr(0, 17)}}, truncated},
      {"run-length encoded", {"swatch.tga"},
       {{"swatch.tga", TgaFile(16, 16, pixels, Type(10))}}, refused_type},
      {"colour-mapped", {"swatch.tga"},
       {{"swatch.tga", TgaFile(16, 16, std::string(256, '\x01'), Type(1, 8))}},
       refused_type},
      {"type checked before depth and size", {"swatch.tga"},
       {{"swatch.tga", TgaFile(17, 17, pixels, Type(10, 32))}}, refused_type},
      {"depth checked before size", {"swatch.tga"},
       {{"swatch.tga", TgaFile(17, 17, pixels, Type(2, 32))}},
       validating + transcript::Not24Bit("swatch.tga")},
      {"width checked before height", {"swatch.tga"},
       {{"swatch.tga", TgaFile(17, 17, pixels)}}, width_not_16},
      {"width 272, whose low byte is 16", {"swatch.tga"},
       {{"swatch.tga", TgaFile(272, 16, pixels)}}, width_not_16},
      {"height 17", {"swatch.tga"}, {{"swatch.tga", TgaFile(16, 17, pixels)}},
       height_not_16},
      {"height 272", {"swatch.tga"}, {{"swatch.tga", TgaFile(16, 272, pixels)}},
       height_not_16},
      {"size checked before the file's length", {"swatch.tga"},
       {{"swatch.tga", TgaHeaderOf(17, 16)}}, width_not_16},
      {"pixels one byte short", {"swatch.tga"},
       {{"swatch.tga", swatch.substr(0, 785)}}, truncated},
      {"pixels short by the image ID", {"swatch.tga"},
       {{"swatch.tga", TgaFile(16, 16, pixels.substr(0, 766), with_id)}},
       truncated},
      // 789 bytes: enough if the colour map were left out (786) or its
      // 15-bit entries taken as 1 byte (788), one short of 18 + 4 + 768.
      {"pixels short by the colour map", {"swatch.tga"},
       {{"swatch.tga", TgaFile(16, 16, pixels.substr(0, 767), with_map)}},
       truncated},
      {"own output as input", {"palette.lmp"}, {{"palette.lmp", swatch}},
       own_input("palette.lmp")},
      {"own output by another path", {"./palette.lmp"},
       {{"palette.lmp", swatch}}, own_input("./palette.lmp")},
  };
  for (const RefusalCase& c : cases) {
    DirectoryContents files = c.files;
    files.emplace("palette.lmp", kEarlierPalette);
    RunProgramCase(ProgramCase(c.label)
                       .Runs("swatchgrab", c.args)
                       .In(files)
                       .Prints(c.transcript)
                       .Exits(1)
                       .Leaves(files));
  }
}

}  // namespace
