// swatchdraw run from end to end: a palette file in, the 16 x 16 chart
// "output.tga" out, with the whole transcript, the exit status and every
// file of the working directory checked afterwards.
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
    "SWATCHDRAW V1.1 by Orlowyn\n"
    "============================\n\n";

// What stands in "output.tga" before a run; a failed run must leave it.
const std::string kEarlierChart(786, '\x5A');

// The header of every chart: type 2, 16 x 16, depth 24, all else 0.
const std::string kChartHeader(
    "\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x10\x00\x10\x00\x18\x00",
    18);

// A palette of 256 distinct entries: red i, green a step of 37 (odd, so it
// never repeats within 256 entries), blue 255 - i.
std::string TestPalette() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += Rgb3(i, (37 * i + 11) % 256, 255 - i);
  return bytes;
}

// The chart of `palette` (768 bytes, red-green-blue): the header, then the
// rows bottom row first, each left to right, blue-green-red, so that entry
// 16y + c shows at column c of row y counted from the top.
std::string ExpectedChart(const std::string& palette) {
  std::string chart = kChartHeader;
  for (int y = 15; y >= 0; --y) {
    for (int c = 0; c < 16; ++c) {
      const std::string entry = palette.substr(3 * (16 * y + c), 3);
      chart += Bgr(static_cast<unsigned char>(entry[0]),
                   static_cast<unsigned char>(entry[1]),
                   static_cast<unsigned char>(entry[2]));
    }
  }
  return chart;
}

std::string Opened(const std::string& path) {
  return "Opening " + path + "... \nReading palette buffer...\n";
}

std::string Drawn(const std::string& path) {
  return kBanner + Opened(path) +
         "Writing the header...\n"
         "Flipping buffer and sorting RGB > BGR... \n";
}

std::string Success(const std::string& path) {
  return Drawn(path) +
         "Saving output to output.tga... \n"
         "Done. Palette conversion complete.\n";
}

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
  EXPECT_EQ(run.out, Success("corners.lmp"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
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
    SCOPED_TRACE(c.label);
    const std::string input = TestPalette() + c.after_palette;
    ScratchDir dir;
    WriteFiles(dir, {{c.input, input}, {"output.tga", kEarlierChart}});
    std::vector<std::string> args = {c.input};
    args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());

    const RunResult run = RunProgram("swatchdraw", args, dir.path());
    EXPECT_EQ(run.out, Success(c.input));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
    ExpectDirectoryHolds(
        dir, {{c.input, input}, {"output.tga", ExpectedChart(TestPalette())}});
  }
}

struct RefusalCase {
  const char* label;
  std::vector<std::string> args;
  Files files;  // "output.tga" holds kEarlierChart unless given here
  std::string transcript;  // after the banner
};

TEST(Swatchdraw, RefusedRunsSayWhyAndLeaveEveryFileAsItWas) {
  const std::string palette = TestPalette();
  const std::string own_input =
      "Writing the header...\n"
      "Flipping buffer and sorting RGB > BGR... \n"
      "[ERROR] Output output.tga would overwrite an input!\n";
  const std::vector<RefusalCase> cases = {
      {"no argument", {}, {},
       "[ERROR] No .LMP file specified.\n\nUsage: swatchdraw input.lmp"},
      {"missing input", {"missing.lmp"}, {},
       "Opening missing.lmp... [FAIL]\n[ERROR] Cannot find missing.lmp!\n"},
      {"empty file", {"colours.lmp"}, {{"colours.lmp", ""}},
       Opened("colours.lmp") + "[ERROR] colours.lmp is truncated!\n"},
      {"one byte short", {"colours.lmp"},
       {{"colours.lmp", palette.substr(0, 767)}},
       Opened("colours.lmp") + "[ERROR] colours.lmp is truncated!\n"},
      {"own output as input", {"output.tga"}, {{"output.tga", palette}},
       Opened("output.tga") + own_input},
      {"own output by another path", {"./output.tga"},
       {{"output.tga", ExpectedChart(palette)}},
       Opened("./output.tga") + own_input},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.label);
    Files files = c.files;
    files.emplace("output.tga", kEarlierChart);
    ScratchDir dir;
    WriteFiles(dir, files);

    const RunResult run = RunProgram("swatchdraw", c.args, dir.path());
    EXPECT_EQ(run.out, kBanner + c.transcript);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 1);
    ExpectDirectoryHolds(dir, files);
  }
}

TEST(Swatchdraw, AnOutputThatCannotBeWrittenIsReportedWithoutTheDoneLine) {
  ScratchDir dir;
  dir.Write("colours.lmp", TestPalette());
  dir.MakeDirectory("output.tga");

  const RunResult run = RunProgram("swatchdraw", {"colours.lmp"}, dir.path());
  EXPECT_EQ(run.out, Drawn("colours.lmp") +
                         "Saving output to output.tga... \n"
                         "[ERROR] Cannot write output.tga!\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"colours.lmp", "output.tga"}));
  EXPECT_TRUE(dir.List("output.tga").empty());
  EXPECT_EQ(dir.Read("colours.lmp"), TestPalette());
}

TEST(Swatchdraw, AnEarlierChartIsReplacedByANewFileNotOverwritten) {
  ScratchDir dir;
  dir.Write("colours.lmp", TestPalette());
  dir.Write("output.tga", kEarlierChart);
  ASSERT_EQ(chmod(dir.PathOf("output.tga").c_str(), 0600), 0);
  ASSERT_EQ(link(dir.PathOf("output.tga").c_str(),
                 dir.PathOf("kept.tga").c_str()),
            0);

  const RunResult run = RunProgram("swatchdraw", {"colours.lmp"}, dir.path());
  EXPECT_EQ(run.out, Success("colours.lmp"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
  ExpectDirectoryHolds(dir, {{"colours.lmp", TestPalette()},
                             {"output.tga", ExpectedChart(TestPalette())},
                             {"kept.tga", kEarlierChart}});
  if (ProgramsRunNatively()) {
    // The new file has the permission bits of the one it replaced.
    struct stat status;
    ASSERT_EQ(stat(dir.PathOf("output.tga").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600);
  }
}

}  // namespace
