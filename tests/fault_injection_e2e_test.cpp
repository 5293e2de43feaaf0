// The three programs when the world around them fails: a full disk, a
// directory they may not write into, an input that is a directory, a header
// that claims far more than its file holds, a "palette.lmp" cut short, too
// long or a directory. Each run is compared whole: its transcript, its exit
// status, an empty standard error, and every entry of the directory
// afterwards, so that an earlier file changed or a temporary file left
// behind shows.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/directory_contents.h"
#include "tests/file_bytes.h"
#include "tests/program_runner.h"
#include "tests/transcripts.h"

namespace {

using transcript::CannotWrite;
using transcript::kPaletteFound;
using transcript::kPaletteMissing;
using transcript::PixdexRead;
using transcript::Saving;
using transcript::SwatchdrawRead;
using transcript::SwatchdrawSaving;
using transcript::SwatchgrabGrabbed;

// No allocation of more than this can succeed in the runs that are capped.
constexpr unsigned long long kSmallMemory = 64ull << 20;

// A 1 x 1 white picture: index 254 with the built-in palette, where white
// stands only there; index 9 with kPalette.
const std::string kWhitePicture = TgaFile(1, 1, Bgr(255, 255, 255));
const std::string kWhiteBuiltinLmp = Lmp(1, 1, "\xFE");
const std::string kWhiteLoadedLmp = Lmp(1, 1, "\x09");

// Entry i is (i, 255 - i, 7), except in kPalette, where entry 9 is white:
// every other entry is at distance 503 from white, entry 9 at 0.
std::string EntryRgb(int i) {
  return i == 9 ? Rgb3(255, 255, 255) : Rgb3(i, 255 - i, 7);
}
std::string EntryBgr(int i) {
  return i == 9 ? Bgr(255, 255, 255) : Bgr(i, 255 - i, 7);
}

std::string PaletteBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += EntryRgb(i);
  return bytes;
}
const std::string kPalette = PaletteBytes();

// The swatch of kPalette: stored bottom row first, so stored row r holds
// the entries 16 (15 - r) to 16 (15 - r) + 15.
std::string SwatchPixels() {
  std::string pixels;
  for (int stored_row = 0; stored_row < 16; ++stored_row) {
    for (int c = 0; c < 16; ++c) pixels += EntryBgr(16 * (15 - stored_row) + c);
  }
  return pixels;
}
// The swatch as a TGA file, which is also exactly the chart that swatchdraw
// draws of kPalette: header 00 00 02 00 .. 10 00 10 00 18 00, then pixels.
const std::string kSwatch = TgaFile(16, 16, SwatchPixels());

// A header followed by zeros, 100 bytes in all.
std::string HundredBytesClaiming(std::uint16_t width, std::uint16_t height) {
  return TgaHeaderOf(width, height) + std::string(82, '\0');
}

// Earlier outputs, which a failed run must leave as they are.
const std::string kEarlierLmp = "earlier picture";
const std::string kEarlierPalette(768, '\x5A');
const std::string kEarlierChart(786, '\x33');

struct FaultCase {
  const char* label;
  const char* program;
  std::string input;         // the one argument
  Files files;               // before the run; "d/f" makes the directory d
  std::vector<std::string> empty_directories;
  RunOptions options;
  std::string transcript;    // the whole of standard output
  int exit_status;
  Files written;             // what a successful run leaves in place
};

// `prepare`, when given, changes the scratch directory once its files are
// there and before the run.
void RunFaultCase(const FaultCase& c,
                  const std::function<void(const ScratchDir&)>& prepare = {}) {
  SCOPED_TRACE(c.label);
  ScratchDir dir;
  for (const auto& [name, bytes] : c.files) {
    const std::size_t slash = name.find('/');
    if (slash != std::string::npos) dir.MakeDirectory(name.substr(0, slash));
    dir.Write(name, bytes);
    // Readable by the unprivileged user whatever the umask.
    chmod(dir.PathOf(name).c_str(), 0644);
  }
  for (const std::string& directory : c.empty_directories) {
    dir.MakeDirectory(directory);
  }
  if (prepare) prepare(dir);

  const RunResult run = RunProgram(c.program, {c.input}, dir.path(), c.options);
  EXPECT_EQ(run.out, c.transcript);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_status, c.exit_status);
  Files after = c.files;
  for (const auto& [name, bytes] : c.written) after[name] = bytes;
  ExpectDirectoryHolds(dir, after, c.empty_directories);
}

RunOptions DiskFull(bool signal_ignored) {
  RunOptions options;
  options.zero_file_size_limit = true;
  options.ignore_file_size_signal = signal_ignored;
  return options;
}

RunOptions Unprivileged() {
  RunOptions options;
  options.as_unprivileged_user = true;
  return options;
}

RunOptions SmallMemory() {
  RunOptions options;
  options.memory_limit_bytes = kSmallMemory;
  return options;
}

TEST(FaultInjection, DiskFullAtTheMomentOfWritingKeepsTheEarlierOutput) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's file-size limit";
  // With SIGXFSZ ignored by the caller, and with it at its default action,
  // which would end the program in the middle of its write unless the
  // program turns it into an ordinary write error.
  for (const bool signal_ignored : {true, false}) {
    SCOPED_TRACE(signal_ignored ? "SIGXFSZ ignored" : "SIGXFSZ default");
    const FaultCase cases[] = {
        {"pixdex", "pixdex", "wall.tga",
         {{"wall.tga", kWhitePicture}, {"wall.lmp", kEarlierLmp},
          {"palette.lmp", kPalette}},
         {}, DiskFull(signal_ignored),
         PixdexRead("wall.tga", 1, 1) + kPaletteFound + Saving("wall.lmp") +
             CannotWrite("wall.lmp"),
         1, {}},
        {"swatchgrab", "swatchgrab", "swatch.tga",
         {{"swatch.tga", kSwatch}, {"palette.lmp", kEarlierPalette}},
         {}, DiskFull(signal_ignored),
         SwatchgrabGrabbed("swatch.tga") + CannotWrite("palette.lmp"), 1, {}},
        {"swatchdraw", "swatchdraw", "colours.lmp",
         {{"colours.lmp", kPalette}, {"output.tga", kEarlierChart}},
         {}, DiskFull(signal_ignored),
         SwatchdrawSaving("colours.lmp") + CannotWrite("output.tga"), 1, {}},
    };
    for (const FaultCase& c : cases) RunFaultCase(c);
  }
}

// Each program run as the unprivileged user with an earlier output in
// place, failing at its write.
std::vector<FaultCase> UnprivilegedRunsThatCannotWrite() {
  return {
      {"pixdex", "pixdex", "wall.tga",
       {{"wall.tga", kWhitePicture}, {"wall.lmp", kEarlierLmp}},
       {}, Unprivileged(),
       PixdexRead("wall.tga", 1, 1) + kPaletteMissing + Saving("wall.lmp") +
           CannotWrite("wall.lmp"),
       1, {}},
      {"swatchgrab", "swatchgrab", "swatch.tga",
       {{"swatch.tga", kSwatch}, {"palette.lmp", kEarlierPalette}},
       {}, Unprivileged(),
       SwatchgrabGrabbed("swatch.tga") + CannotWrite("palette.lmp"), 1, {}},
      {"swatchdraw", "swatchdraw", "colours.lmp",
       {{"colours.lmp", kPalette}, {"output.tga", kEarlierChart}},
       {}, Unprivileged(),
       SwatchdrawSaving("colours.lmp") + CannotWrite("output.tga"), 1, {}},
  };
}

TEST(FaultInjection, OutputDirectoryNotWritableKeepsTheEarlierOutput) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's permissions";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  // The scratch directory belongs to root, 0755: the unprivileged user may
  // read everything in it and create nothing.
  const std::vector<FaultCase> cases = UnprivilegedRunsThatCannotWrite();
  for (const FaultCase& c : cases) RunFaultCase(c);
}

TEST(FaultInjection, ReadOnlyEarlierOutputIsNotReplaced) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's permissions";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  // The unprivileged user may create files in the directory but may not
  // write the earlier output: it stays, as it would if the program opened
  // it for writing.
  const std::vector<FaultCase> cases = UnprivilegedRunsThatCannotWrite();
  const char* const outputs[] = {"wall.lmp", "palette.lmp", "output.tga"};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    RunFaultCase(cases[i], [&](const ScratchDir& dir) {
      chmod(dir.PathOf(outputs[i]).c_str(), 0444);
      chmod(dir.path().c_str(), 0777);
    });
  }
}

TEST(FaultInjection, InputThatIsADirectoryIsNotFound) {
  const FaultCase cases[] = {
      {"pixdex", "pixdex", "wall.tga", {{"wall.lmp", kEarlierLmp}},
       {"wall.tga"}, {},
       transcript::kPixdexBanner + transcript::NotFound("wall.tga"), 1, {}},
      {"swatchgrab", "swatchgrab", "swatch.tga",
       {{"palette.lmp", kEarlierPalette}},
       {"swatch.tga"}, {},
       transcript::kSwatchgrabBanner + transcript::NotFound("swatch.tga"), 1, {}},
      {"swatchdraw", "swatchdraw", "colours.lmp",
       {{"output.tga", kEarlierChart}},
       {"colours.lmp"}, {},
       transcript::kSwatchdrawBanner + transcript::NotFound("colours.lmp"), 1, {}},
  };
  for (const FaultCase& c : cases) RunFaultCase(c);
}

TEST(FaultInjection, FileShorterThanItsHeaderClaimsIsRefusedWithoutAllocating) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's memory limit";
  // 65535 x 65535 pixels would take 12.9 GB: with little memory a program
  // that allocated before it looked at the file's size would report the
  // allocation instead.
  const FaultCase cases[] = {
      {"pixdex, 65535 x 65535", "pixdex", "big.tga",
       {{"big.tga", HundredBytesClaiming(65535, 65535)},
        {"big.lmp", kEarlierLmp}},
       {}, SmallMemory(),
       transcript::PixdexValidating("big.tga") +
           transcript::Resolution(65535, 65535) + transcript::Truncated("big.tga"),
       1, {}},
      {"swatchgrab, 16 x 16", "swatchgrab", "swatch.tga",
       {{"swatch.tga", HundredBytesClaiming(16, 16)},
        {"palette.lmp", kEarlierPalette}},
       {}, SmallMemory(),
       transcript::SwatchgrabValidating("swatch.tga") +
           transcript::Truncated("swatch.tga"),
       1, {}},
      {"swatchdraw, 100-byte palette", "swatchdraw", "colours.lmp",
       {{"colours.lmp", kPalette.substr(0, 100)},
        {"output.tga", kEarlierChart}},
       {}, SmallMemory(),
       SwatchdrawRead("colours.lmp") + transcript::Truncated("colours.lmp"),
       1, {}},
  };
  for (const FaultCase& c : cases) RunFaultCase(c);
}

TEST(FaultInjection, PaletteFileCutShortTooLongOrADirectory) {
  // 232 bytes of white after the palette: read from anywhere but the start,
  // entry 9 would not be the only white one.
  const std::string long_palette = kPalette + std::string(232, '\xFF');
  const std::string short_palette = kPalette.substr(0, 767);
  const FaultCase cases[] = {
      {"pixdex, cut short", "pixdex", "wall.tga",
       {{"wall.tga", kWhitePicture}, {"wall.lmp", kEarlierLmp},
        {"palette.lmp", short_palette}},
       {}, {},
       PixdexRead("wall.tga", 1, 1) + kPaletteFound +
           transcript::Truncated("palette.lmp"),
       1, {}},
      {"pixdex, 1000 bytes", "pixdex", "wall.tga",
       {{"wall.tga", kWhitePicture}, {"wall.lmp", kEarlierLmp},
        {"palette.lmp", long_palette}},
       {}, {},
       PixdexRead("wall.tga", 1, 1) + kPaletteFound + Saving("wall.lmp"),
       0, {{"wall.lmp", kWhiteLoadedLmp}}},
      {"pixdex, a directory", "pixdex", "wall.tga",
       {{"wall.tga", kWhitePicture}, {"wall.lmp", kEarlierLmp}},
       {"palette.lmp"}, {},
       PixdexRead("wall.tga", 1, 1) + kPaletteMissing + Saving("wall.lmp"),
       0, {{"wall.lmp", kWhiteBuiltinLmp}}},
      {"swatchdraw, cut short", "swatchdraw", "palette.lmp",
       {{"palette.lmp", short_palette}, {"output.tga", kEarlierChart}},
       {}, {},
       SwatchdrawRead("palette.lmp") + transcript::Truncated("palette.lmp"),
       1, {}},
      {"swatchdraw, 1000 bytes", "swatchdraw", "palette.lmp",
       {{"palette.lmp", long_palette}, {"output.tga", kEarlierChart}},
       {}, {}, transcript::SwatchdrawDrawn("palette.lmp"), 0,
       {{"output.tga", kSwatch}}},
      {"swatchdraw, a directory", "swatchdraw", "palette.lmp",
       {{"output.tga", kEarlierChart}},
       {"palette.lmp"}, {},
       transcript::kSwatchdrawBanner + transcript::NotFound("palette.lmp"), 1, {}},
      // swatchgrab writes "palette.lmp": an earlier one of any length is
      // replaced by exactly 768 bytes; a directory there is not replaced.
      {"swatchgrab over a 1000-byte palette", "swatchgrab", "swatch.tga",
       {{"swatch.tga", kSwatch}, {"palette.lmp", long_palette}},
       {}, {}, SwatchgrabGrabbed("swatch.tga"), 0, {{"palette.lmp", kPalette}}},
      {"swatchgrab over a short palette", "swatchgrab", "swatch.tga",
       {{"swatch.tga", kSwatch}, {"palette.lmp", short_palette}},
       {}, {}, SwatchgrabGrabbed("swatch.tga"), 0, {{"palette.lmp", kPalette}}},
      {"swatchgrab over a directory", "swatchgrab", "swatch.tga",
       {{"swatch.tga", kSwatch}, {"palette.lmp/keep", "kept"}},
       {}, {}, SwatchgrabGrabbed("swatch.tga") + CannotWrite("palette.lmp"), 1, {}},
  };
  for (const FaultCase& c : cases) RunFaultCase(c);
}

}  // namespace
