// The programs when a call below them fails as on a failing machine: the
// read of a pixel block whose size was already checked, a large allocation,
// a thread start. The library preloaded into the program
// (tests/failing_calls.cpp) makes the call fail; each run must say so with
// its one line and leave every file as it was, or give the same bytes by
// another path, and never crash.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/file_bytes.h"
#include "tests/nearest_entry.h"
#include "tests/program_case.h"
#include "tests/transcripts.h"

namespace {

using transcript::kPaletteFound;
using transcript::kPaletteMissing;
using transcript::PixdexConverted;
using transcript::PixdexRead;
using transcript::Saving;
using transcript::Truncated;

const std::string kEarlierOutput = "an earlier output";

bool CallsCanBeMadeToFail() {
  return ProgramsRunNatively() && !ProgramsUseAddressSanitizer();
}

RunOptions Failing(std::vector<std::string> settings) {
  RunOptions options;
  // Two processors: the strips and the threads that a run takes are those
  // of a small machine, whatever this one has.
  options.processors = 2;
  options.failing_calls = std::move(settings);
  return options;
}

// Pictures stored top row first, so that the file's first rows are read
// first, whose pixels repeat 4096 random colours against a palette of
// random dark colours, so that the search takes its cells.
struct Picture {
  std::uint16_t width;
  std::uint16_t height;
  std::string palette;
  std::string tga;
  std::string lmp;  // by the nearest-entry rule
};

Picture PictureOf(std::uint16_t width, std::uint16_t height) {
  std::uint32_t state = 2024;
  const auto next_byte = [&state] {
    state = state * 1664525u + 1013904223u;  // a linear congruential step
    return static_cast<int>(state >> 24);
  };
  Picture picture{width, height, "", "", ""};
  for (int i = 0; i < 256; ++i) {
    picture.palette += Rgb3(next_byte() / 2, next_byte() / 2, next_byte() / 2);
  }
  std::string colours;
  std::string indexes;
  for (int i = 0; i < 4096; ++i) {
    const int red = next_byte();
    const int green = next_byte();
    const int blue = next_byte();
    colours += Bgr(red, green, blue);
    indexes += NearestIndexByTheRule(picture.palette, red, green, blue);
  }
  std::string pixels;
  std::string lmp_indexes;
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
    pixels += colours.substr(3 * (i % 4096), 3);
    lmp_indexes += indexes[i % 4096];
  }
  TgaFields top_row_first;
  top_row_first.descriptor = 0x20;
  picture.tga = TgaFile(width, height, pixels, top_row_first);
  picture.lmp = Lmp(width, height, lmp_indexes);
  return picture;
}

// 2 Mi pixels, in more than one strip of rows, searched by fine cells where
// the kernel has them.
const Picture& LargePicture() {
  static const Picture picture = PictureOf(1024, 2048);
  return picture;
}

// 96 Ki pixels, searched by cells sorted in rooms of their own where the
// kernel has fine cells too.
const Picture& MiddlePicture() {
  static const Picture picture = PictureOf(384, 256);
  return picture;
}

// ---------------------------------------------------------------------------
// A pixel block that fails to read after the file's size said it holds it:
// the run ends with the line that a short file gives, once, and every file
// stays as it was.

TEST(FailingReads, APixelBlockThatCannotBeReadIsReportedOnce) {
  if (!CallsCanBeMadeToFail()) GTEST_SKIP() << "needs a preloaded library";
  const std::string swatch = SwatchTgaOf(DistinctPaletteFile());
  const std::string six_indexes = Lmp(3, 2, "\x01\x02\x03\x04\x05\x06");
  const DirectoryContents swatchgrab = {{"swatch.tga", swatch},
                                        {"palette.lmp", kEarlierOutput}};
  const DirectoryContents pixdraw = {{"w.lmp", six_indexes},
                                     {"w.lmp.tga", kEarlierOutput}};
  const DirectoryContents pixdex = {{"wall.tga", TgaFile(1, 1, Bgr(1, 2, 3))},
                                    {"wall.lmp", kEarlierOutput}};
  const DirectoryContents pixdex_large = {
      {"palette.lmp", LargePicture().palette},
      {"big.tga", LargePicture().tga},
      {"big.lmp", kEarlierOutput}};
  const std::uint16_t width = LargePicture().width;
  const std::uint16_t height = LargePicture().height;
  const std::string pixdex_large_read = PixdexRead("big.tga", width, height) +
                                        kPaletteFound + Saving("big.lmp") +
                                        Truncated("big.tga");
  // Past the header of 18 bytes (8 for an LMP), every read fails.
  const ProgramCase cases[] = {
      ProgramCase("swatchgrab")
          .Runs("swatchgrab", {"swatch.tga"})
          .In(swatchgrab)
          .With(Failing({"SUITE_FAIL_READS_FROM=18"}))
          .Prints(transcript::SwatchgrabRead("swatch.tga") +
                  Truncated("swatch.tga"))
          .Exits(1)
          .Leaves(swatchgrab),
      ProgramCase("pixdraw")
          .Runs("pixdraw", {"w.lmp"})
          .In(pixdraw)
          .With(Failing({"SUITE_FAIL_READS_FROM=8"}))
          .Prints(transcript::PixdrawDrawn("w.lmp", 3, 2, kPaletteMissing) +
                  Truncated("w.lmp"))
          .Exits(1)
          .Leaves(pixdraw),
      ProgramCase("pixdex, one pixel")
          .Runs("pixdex", {"wall.tga"})
          .In(pixdex)
          .With(Failing({"SUITE_FAIL_READS_FROM=18"}))
          .Prints(PixdexRead("wall.tga", 1, 1) + kPaletteMissing +
                  Saving("wall.lmp") + Truncated("wall.tga"))
          .Exits(1)
          .Leaves(pixdex),
      ProgramCase("pixdex, the first rows")
          .Runs("pixdex", {"big.tga"})
          .In(pixdex_large)
          .With(Failing({"SUITE_FAIL_READS_FROM=18"}))
          .Prints(pixdex_large_read)
          .Exits(1)
          .Leaves(pixdex_large),
      // The rows of the first half have been read, indexed and written by
      // then.
      ProgramCase("pixdex, the second half of the rows")
          .Runs("pixdex", {"big.tga"})
          .In(pixdex_large)
          .With(Failing({"SUITE_FAIL_READS_FROM=" +
                         std::to_string(18 + 3 * width * (height / 2))}))
          .Prints(pixdex_large_read)
          .Exits(1)
          .Leaves(pixdex_large),
  };
  for (const ProgramCase& c : cases) RunProgramCase(c);
}

// ---------------------------------------------------------------------------
// Large allocations and thread starts that fail, one at a time and every
// one from some point on, in runs of pixdex on a picture of 2 Mi pixels
// and on one of 96 Ki, which take the search's two routes by cells: each
// run ends with "Memory allocation failed. Exiting." and every file as it
// was, or converts the picture into the bytes of the nearest-entry rule.

// What a run without faults asks for: "allocations A threads T".
std::map<std::string, int> CallsOfARun(const Picture& picture) {
  ScratchDir counts;
  RunProgramCase(
      ProgramCase("without faults, counted")
          .Runs("pixdex", {"pic.tga"})
          .In({{"palette.lmp", picture.palette}, {"pic.tga", picture.tga}})
          .With(Failing({"SUITE_COUNT_CALLS=" + counts.PathOf("counts")}))
          .Prints(PixdexConverted("pic.tga", picture.width, picture.height,
                                  kPaletteFound, "pic.lmp"))
          .Exits(0)
          .Leaves({{"palette.lmp", picture.palette},
                   {"pic.tga", picture.tga},
                   {"pic.lmp", picture.lmp}}));
  std::istringstream line(counts.Read("counts"));
  std::map<std::string, int> calls;
  std::string kind;
  int count = 0;
  while (line >> kind >> count) calls[kind] = count;
  return calls;
}

// Runs pixdex on `picture` with `failing` and returns whether it ran out of
// memory.
bool RunsOutOfMemoryOrConverts(const Picture& picture,
                               const std::string& failing) {
  const DirectoryContents before = {{"palette.lmp", picture.palette},
                                    {"pic.tga", picture.tga},
                                    {"pic.lmp", kEarlierOutput}};
  DirectoryContents converted = before;
  converted["pic.lmp"] = picture.lmp;
  ScratchDir dir;
  dir.Write(before);
  const RunResult run =
      RunProgram("pixdex", {"pic.tga"}, dir.path(), Failing({failing}));
  const bool out_of_memory = run.exit_status == 1;
  SCOPED_TRACE(failing + (out_of_memory ? ", out of memory" : ", converted"));
  if (out_of_memory) {
    ExpectRun(run,
              transcript::PixdexValidating("pic.tga") +
                  transcript::Resolution(picture.width, picture.height) +
                  transcript::kOutOfMemory,
              1);
    ExpectDirectoryHolds(dir, before);
  } else {
    ExpectRun(run,
              PixdexConverted("pic.tga", picture.width, picture.height,
                              kPaletteFound, "pic.lmp"),
              0);
    ExpectDirectoryHolds(dir, converted);
  }
  return out_of_memory;
}

class FailingAllocations : public testing::TestWithParam<const Picture* (*)()> {
};

TEST_P(FailingAllocations, EndInTheOutOfMemoryLineOrGiveTheSameBytes) {
  if (!CallsCanBeMadeToFail()) GTEST_SKIP() << "needs a preloaded library";
  const Picture& picture = *GetParam()();
  const int allocations = CallsOfARun(picture)["allocations"];
  // The strips' buffers at least, and the search's tables.
  ASSERT_GT(allocations, 1);
  int out_of_memory = 0;
  for (int k = 1; k <= allocations; ++k) {
    for (const std::string& which :
         {std::to_string(k), std::to_string(k) + "+"}) {
      out_of_memory += RunsOutOfMemoryOrConverts(
          picture, "SUITE_FAIL_LARGE_ALLOCATIONS=" + which);
    }
  }
  // With every large allocation failing, the strips cannot be had.
  EXPECT_GT(out_of_memory, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, FailingAllocations,
    testing::Values(
        +[] { return &LargePicture(); }, +[] { return &MiddlePicture(); }),
    [](const testing::TestParamInfo<const Picture* (*)()>& info) {
      return std::string(info.index == 0 ? "TwoMebipixels"
                                         : "NinetySixKibipixels");
    });

// On the larger picture: the smaller one starts no thread of its own.
TEST(FailingThreads, EndInTheOutOfMemoryLineOrGiveTheSameBytes) {
  if (!CallsCanBeMadeToFail()) GTEST_SKIP() << "needs a preloaded library";
  const Picture& picture = LargePicture();
  const int threads = CallsOfARun(picture)["threads"];
  ASSERT_GT(threads, 0);
  for (int k = 1; k <= threads; ++k) {
    RunsOutOfMemoryOrConverts(picture,
                              "SUITE_FAIL_THREADS=" + std::to_string(k));
  }
  RunsOutOfMemoryOrConverts(picture, "SUITE_FAIL_THREADS=1+");
}

}  // namespace
