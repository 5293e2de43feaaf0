// swatchdraw run from end to end: a palette file in, the 16 x 16 chart
// "output.tga" out, with the whole transcript, the exit status and every
// file of the working directory checked afterwards.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/directory_contents.h"
#include "tests/file_bytes.h"
#include "tests/program_case.h"
#include "tests/transcripts.h"

namespace {

// What stands in "output.tga" before a run; a failed run must leave it.
const std::string kEarlierChart(786, '\x5A');

// The header of every chart: type 2, 16 x 16, depth 24, all else 0.
const std::string kChartHeader(
    "\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x10\x00\x10\x00\x18\x00",
    18);

using transcript::SwatchdrawDrawn;
using transcript::SwatchdrawRead;

TEST(Swatchdraw, RedFirstEntryAndBlueLastEntryLandAtTheChartsCorners) {
  std::string palette(768, '\0');
  palette.replace(0, 3, "\xFF\x00\x00", 3);
  palette.replace(765, 3, "\x00\x00\xFF", 3);
  // Entry 0 is the top row's first pixel, stored last: file offsets
  // 738-740. Entry 255 is the bottom row's last pixel, stored first: file
  // offsets 63-65. Both stored blue, green, red.
  std::string chart = kChartHeader + std::string(768, '\0');
  chart.replace(738, 3, "\x00\x00\xFF", 3);
  chart.replace(63, 3, "\xFF\x00\x00", 3);

  ScratchDir dir;
  dir.Write("corners.lmp", palette);
  const RunResult run = RunProgram("swatchdraw", {"corners.lmp"}, dir.path());
  ExpectRun(run, SwatchdrawDrawn("corners.lmp"), 0);
  ExpectDirectoryHolds(dir, {{"corners.lmp", palette}, {"output.tga", chart}});
}

struct DrawCase {
  const char* label;
  std::string input;
  std::string after_palette;
  std::vector<std::string> extra_args;
};

TEST(Swatchdraw, AnyPaletteFileIsDrawnFromItsFirst768Bytes) {
  const std::vector<DrawCase> cases = {
      {"palette file", "colours.lmp", "", {}},
      {"longer file", "long.lmp", std::string(232, '\xEE'), {}},
      {"name without extension", "x", "", {}},
      {"named palette.lmp", "palette.lmp", "", {}},
      {"input elsewhere, output here", "art/colours.lmp", "", {}},
      {"only the first argument used", "colours.lmp", "", {"output.tga"}},
  };
  for (const DrawCase& c : cases) {
    const std::string input = Step37PaletteFile() + c.after_palette;
    std::vector<std::string> args = {c.input};
    args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());
    RunProgramCase(
        ProgramCase(c.label)
            .Runs("swatchdraw", args)
            .In({{c.input, input}, {"output.tga", kEarlierChart}})
            .Prints(SwatchdrawDrawn(c.input))
            .Exits(0)
            .Leaves({{c.input, input},
                     {"output.tga", SwatchTgaOf(Step37PaletteFile())}}));
  }
}

struct RefusalCase {
  const char* label;
  std::vector<std::string> args;
  DirectoryContents
      files;               // "output.tga" holds kEarlierChart unless given here
  std::string transcript;  // the whole of standard output
};

TEST(Swatchdraw, RefusedRunsSayWhyAndLeaveEveryFileAsItWas) {
  const std::string palette = Step37PaletteFile();
  const std::string truncated =
      SwatchdrawRead("colours.lmp") + transcript::Truncated("colours.lmp");
  const auto own_input = [](const std::string& path) {
    return SwatchdrawRead(path) + transcript::kSwatchdrawDrawing +
           transcript::WouldOverwriteAnInput("output.tga");
  };
  const std::vector<RefusalCase> cases = {
      {"no argument", {}, {}, transcript::kSwatchdrawUsage},
      {"missing input", {"missing.lmp"}, {},
       transcript::kSwatchdrawBanner + transcript::NotFound("missing.lmp")},
      {"empty file", {"colours.lmp"}, {{"colours.lmp", ""}}, truncated},
      {"one byte short", {"colours.lmp"},
       {{"colours.lmp", palette.substr(0, 767)}}, truncated},
      {"own output as input", {"output.tga"}, {{"output.tga", palette}},
       own_input("output.tga")},
      {"own output by another path", {"./output.tga"},
       {{"output.tga", SwatchTgaOf(palette)}}, own_input("./output.tga")},
  };
  for (const RefusalCase& c : cases) {
    DirectoryContents files = c.files;
    files.emplace("output.tga", kEarlierChart);
    RunProgramCase(ProgramCase(c.label)
                       .Runs("swatchdraw", c.args)
                       .In(files)
                       .Prints(c.transcript)
                       .Exits(1)
                       .Leaves(files));
  }
}

}  // namespace
