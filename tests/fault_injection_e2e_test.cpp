// The programs when the operating system fails them: a full disk, a
// directory they may not write into, an earlier output they may not write,
// an input that is a directory, and too little memory for what a header
// claims. Each run is compared whole: its transcript, its exit status, an
// empty standard error, and every entry of the directory afterwards, so
// that an earlier file changed or a temporary file left behind shows.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/file_bytes.h"
#include "tests/program_case.h"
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
// stands only there.
const std::string kWhitePicture = TgaFile(1, 1, Bgr(255, 255, 255));
const std::string kWhiteBuiltinLmp = Lmp(1, 1, "\xFE");

const std::string kPalette = DistinctPaletteFile();
const std::string kSwatch = SwatchTgaOf(kPalette);

// A header followed by zeros, 100 bytes in all.
std::string HundredBytesClaiming(std::uint16_t width, std::uint16_t height) {
  return TgaHeaderOf(width, height) + std::string(82, '\0');
}

// Earlier outputs, which a failed run must leave as they are.
const std::string kEarlierLmp = "earlier picture";
const std::string kEarlierPalette(768, '\x5A');
const std::string kEarlierChart(786, '\x33');

// The files of each program's runs: its input and an earlier output, and,
// for pixdex, a palette of its own or none.
const Files kPixdexFiles = {{"wall.tga", kWhitePicture},
                            {"wall.lmp", kEarlierLmp}};
const Files kPixdexFilesWithPalette = {{"wall.tga", kWhitePicture},
                                       {"wall.lmp", kEarlierLmp},
                                       {"palette.lmp", kPalette}};
const Files kSwatchgrabFiles = {{"swatch.tga", kSwatch},
                                {"palette.lmp", kEarlierPalette}};
const Files kSwatchdrawFiles = {{"colours.lmp", kPalette},
                                {"output.tga", kEarlierChart}};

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
  if (!ProgramsRunNatively())
    GTEST_SKIP() << "needs the host's file-size limit";
  // With SIGXFSZ ignored by the caller, and with it at its default action,
  // which would end the program in the middle of its write unless the
  // program turns it into an ordinary write error.
  for (const bool signal_ignored : {true, false}) {
    SCOPED_TRACE(signal_ignored ? "SIGXFSZ ignored" : "SIGXFSZ default");
    const ProgramCase cases[] = {
        {"pixdex", "pixdex", {"wall.tga"}, kPixdexFilesWithPalette, {},
         DiskFull(signal_ignored),
         PixdexRead("wall.tga", 1, 1) + kPaletteFound + Saving("wall.lmp") +
             CannotWrite("wall.lmp"),
         1, kPixdexFilesWithPalette},
        {"swatchgrab", "swatchgrab", {"swatch.tga"}, kSwatchgrabFiles, {},
         DiskFull(signal_ignored),
         SwatchgrabGrabbed("swatch.tga") + CannotWrite("palette.lmp"), 1,
         kSwatchgrabFiles},
        {"swatchdraw", "swatchdraw", {"colours.lmp"}, kSwatchdrawFiles, {},
         DiskFull(signal_ignored),
         SwatchdrawSaving("colours.lmp") + CannotWrite("output.tga"), 1,
         kSwatchdrawFiles},
    };
    for (const ProgramCase& c : cases) RunProgramCase(c);
  }
}

// Each program run as the unprivileged user with an earlier output in
// place, failing at its write.
std::vector<ProgramCase> UnprivilegedRunsThatCannotWrite() {
  return {
      {"pixdex", "pixdex", {"wall.tga"}, kPixdexFiles, {}, Unprivileged(),
       PixdexRead("wall.tga", 1, 1) + kPaletteMissing + Saving("wall.lmp") +
           CannotWrite("wall.lmp"),
       1, kPixdexFiles},
      {"swatchgrab", "swatchgrab", {"swatch.tga"}, kSwatchgrabFiles, {},
       Unprivileged(),
       SwatchgrabGrabbed("swatch.tga") + CannotWrite("palette.lmp"), 1,
       kSwatchgrabFiles},
      {"swatchdraw", "swatchdraw", {"colours.lmp"}, kSwatchdrawFiles, {},
       Unprivileged(),
       SwatchdrawSaving("colours.lmp") + CannotWrite("output.tga"), 1,
       kSwatchdrawFiles},
  };
}

TEST(FaultInjection, OutputDirectoryNotWritableKeepsTheEarlierOutput) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's permissions";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  // The scratch directory belongs to root, 0755: the unprivileged user may
  // read everything in it and create nothing.
  const std::vector<ProgramCase> cases = UnprivilegedRunsThatCannotWrite();
  for (const ProgramCase& c : cases) RunProgramCase(c);
}

TEST(FaultInjection, ReadOnlyEarlierOutputIsNotReplaced) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's permissions";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  // The unprivileged user may create files in the directory but may not
  // write the earlier output: it stays, as it would if the program opened
  // it for writing.
  const std::vector<ProgramCase> cases = UnprivilegedRunsThatCannotWrite();
  const char* const outputs[] = {"wall.lmp", "palette.lmp", "output.tga"};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    RunProgramCase(cases[i], [&](const ScratchDir& dir) {
      chmod(dir.PathOf(outputs[i]).c_str(), 0444);
      chmod(dir.path().c_str(), 0777);
    });
  }
}

TEST(FaultInjection, InputThatIsADirectoryIsNotFound) {
  const Files pixdex = {{"wall.lmp", kEarlierLmp}};
  const Files swatchgrab = {{"palette.lmp", kEarlierPalette}};
  const Files swatchdraw = {{"output.tga", kEarlierChart}};
  const ProgramCase cases[] = {
      {"pixdex", "pixdex", {"wall.tga"}, pixdex, {"wall.tga"}, {},
       transcript::kPixdexBanner + transcript::NotFound("wall.tga"), 1,
       pixdex},
      // A "palette.lmp" that is a directory is no palette: the built-in one
      // is used, and the earlier picture replaced.
      {"pixdex's palette.lmp", "pixdex", {"wall.tga"}, kPixdexFiles,
       {"palette.lmp"}, {},
       PixdexRead("wall.tga", 1, 1) + kPaletteMissing + Saving("wall.lmp"), 0,
       {{"wall.tga", kWhitePicture}, {"wall.lmp", kWhiteBuiltinLmp}}},
      {"swatchgrab", "swatchgrab", {"swatch.tga"}, swatchgrab, {"swatch.tga"},
       {}, transcript::kSwatchgrabBanner + transcript::NotFound("swatch.tga"),
       1, swatchgrab},
      {"swatchdraw", "swatchdraw", {"colours.lmp"}, swatchdraw,
       {"colours.lmp"}, {},
       transcript::kSwatchdrawBanner + transcript::NotFound("colours.lmp"), 1,
       swatchdraw},
  };
  for (const ProgramCase& c : cases) RunProgramCase(c);
}

TEST(FaultInjection, FileShorterThanItsHeaderClaimsIsRefusedWithoutAllocating) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's memory limit";
  // 65535 x 65535 pixels would take 12.9 GB: with little memory a program
  // that allocated before it looked at the file's size would report the
  // allocation instead.
  const Files pixdex = {{"big.tga", HundredBytesClaiming(65535, 65535)},
                        {"big.lmp", kEarlierLmp}};
  const Files swatchgrab = {{"swatch.tga", HundredBytesClaiming(16, 16)},
                            {"palette.lmp", kEarlierPalette}};
  const Files swatchdraw = {{"colours.lmp", kPalette.substr(0, 100)},
                            {"output.tga", kEarlierChart}};
  const ProgramCase cases[] = {
      {"pixdex, 65535 x 65535", "pixdex", {"big.tga"}, pixdex, {},
       SmallMemory(),
       transcript::PixdexValidating("big.tga") +
           transcript::Resolution(65535, 65535) +
           transcript::Truncated("big.tga"),
       1, pixdex},
      {"swatchgrab, 16 x 16", "swatchgrab", {"swatch.tga"}, swatchgrab, {},
       SmallMemory(),
       transcript::SwatchgrabValidating("swatch.tga") +
           transcript::Truncated("swatch.tga"),
       1, swatchgrab},
      {"swatchdraw, 100-byte palette", "swatchdraw", {"colours.lmp"},
       swatchdraw, {}, SmallMemory(),
       SwatchdrawRead("colours.lmp") + transcript::Truncated("colours.lmp"), 1,
       swatchdraw},
  };
  for (const ProgramCase& c : cases) RunProgramCase(c);
}

}  // namespace
