// The programs when the system calls below their files fail or fall short,
// through the library preloaded into them (tests/failing_calls.cpp): reads
// that fail with EIO, from the start or after the header, must end in
// "truncated", never in a loop; interrupted and short reads and writes
// must resume where they stopped and give the same bytes; a directory that
// cannot be synced after the rename fails the run, though the output
// already holds the new bytes. Each run is compared whole: its transcript,
// its exit status, an empty standard error and every entry of the
// directory afterwards.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/file_bytes.h"
#include "tests/program_case.h"
#include "tests/transcripts.h"

namespace {

using transcript::kPaletteMissing;

// A 4 x 3 picture, white where column + row is odd and black elsewhere,
// stored bottom row first. The built-in palette has black at entry 0 and
// white at entry 254 alone.
std::string CheckerRow(int row) {
  std::string pixels;
  for (int column = 0; column < 4; ++column) {
    const int level = (column + row) % 2 == 1 ? 255 : 0;
    pixels += Bgr(level, level, level);
  }
  return pixels;
}
const std::string kPicture =
    TgaFile(4, 3, CheckerRow(2) + CheckerRow(1) + CheckerRow(0));
// Top row first.
const std::string kLmp = Lmp(4, 3,
                             std::string("\x00\xFE\x00\xFE"
                                         "\xFE\x00\xFE\x00"
                                         "\x00\xFE\x00\xFE",
                                         12));
const std::string kEarlierLmp = "an earlier picture";
const std::string kPalette = DistinctPaletteFile();

RunOptions Failing(std::vector<std::string> settings) {
  RunOptions options;
  options.failing_calls = std::move(settings);
  return options;
}

TEST(FaultsBelowFiles, EndInTheirLineOrGiveTheSameBytes) {
  if (!ProgramsRunNatively() || ProgramsUseAddressSanitizer()) {
    GTEST_SKIP() << "needs a preloaded library to come first";
  }
  const DirectoryContents earlier = {{"wall.tga", kPicture},
                                     {"wall.lmp", kEarlierLmp}};
  const DirectoryContents converted = {{"wall.tga", kPicture},
                                       {"wall.lmp", kLmp}};
  const std::string saved = transcript::PixdexConverted(
      "wall.tga", 4, 3, kPaletteMissing, "wall.lmp");
  const auto pixdex = [&](const char* label,
                          std::vector<std::string> settings) {
    return ProgramCase(label)
        .Runs("pixdex", {"wall.tga"})
        .In(earlier)
        .With(Failing(std::move(settings)));
  };
  const ProgramCase cases[] = {
      pixdex("every read fails", {"SUITE_FAIL_READS_FROM=0"})
          .Prints(transcript::PixdexValidating("wall.tga") +
                  transcript::Truncated("wall.tga"))
          .Exits(1)
          .Leaves(earlier),
      pixdex("every read interrupted first", {"SUITE_INTERRUPT_CALLS=1"})
          .Prints(saved)
          .Exits(0)
          .Leaves(converted),
      pixdex("reads and writes of 5 bytes at most", {"SUITE_SHORTEN_CALLS=5"})
          .Prints(saved)
          .Exits(0)
          .Leaves(converted),
      pixdex("reads and writes of 1 byte, every other one interrupted",
             {"SUITE_SHORTEN_CALLS=1", "SUITE_INTERRUPT_CALLS=1"})
          .Prints(saved)
          .Exits(0)
          .Leaves(converted),
      // The one exception to "as it was": the new bytes are in place, but
      // their name may not survive a power loss.
      pixdex("the directory's sync fails", {"SUITE_FAIL_DIRECTORY_SYNCS=1"})
          .Prints(saved + transcript::CannotWrite("wall.lmp"))
          .Exits(1)
          .Leaves(converted),
      // swatchdraw writes its output from its start, piece after piece.
      ProgramCase("swatchdraw, writes of 1 byte, every other one interrupted")
          .Runs("swatchdraw", {"colours.lmp"})
          .In({{"colours.lmp", kPalette}, {"output.tga", kEarlierLmp}})
          .With(Failing({"SUITE_SHORTEN_CALLS=1", "SUITE_INTERRUPT_CALLS=1"}))
          .Prints(transcript::SwatchdrawDrawn("colours.lmp"))
          .Exits(0)
          .Leaves({{"colours.lmp", kPalette}, {"output.tga", SwatchTgaOf(kPalette)}}),
  };
  for (const ProgramCase& c : cases) RunProgramCase(c);
}

}  // namespace
