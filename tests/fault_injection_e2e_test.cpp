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
const DirectoryContents kPixdexFiles = {{"wall.tga", kWhitePicture},
                                        {"wall.lmp", kEarlierLmp}};
const DirectoryContents kPixdexFilesWithPalette = {{"wall.tga", kWhitePicture},
                                                   {"wall.lmp", kEarlierLmp},
                                                   {"palette.lmp", kPalette}};
const DirectoryContents kSwatchgrabFiles = {{"swatch.tga", kSwatch},
                                            {"palette.lmp", kEarlierPalette}};
const DirectoryContents kSwatchdrawFiles = {{"colours.lmp", kPalette},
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
        ProgramCase("pixdex")
            .Runs("pixdex", {"wall.tga"})
            .In(kPixdexFilesWithPalette)
            .With(DiskFull(signal_ignored))
            .Prints(PixdexRead("wall.tga", 1, 1) + kPaletteFound +
                    Saving("wall.lmp") + CannotWrite("wall.lmp"))
            .Exits(1)
            .Leaves(kPixdexFilesWithPalette),
        ProgramCase("swatchgrab")
            .Runs("swatchgrab", {"swatch.tga"})
            .In(kSwatchgrabFiles)
            .With(DiskFull(signal_ignored))
            .Prints(SwatchgrabGrabbed("swatch.tga") +
                    CannotWrite("palette.lmp"))
            .Exits(1)
            .Leaves(kSwatchgrabFiles),
        ProgramCase("swatchdraw")
            .Runs("swatchdraw", {"colours.lmp"})
            .In(kSwatchdrawFiles)
            .With(DiskFull(signal_ignored))
            .Prints(SwatchdrawSaving("colours.lmp") + CannotWrite("output.tga"))
            .Exits(1)
            .Leaves(kSwatchdrawFiles),
    };
    for (const ProgramCase& c : cases) RunProgramCase(c);
  }
}

// Each program run as the unprivileged user with an earlier output in
// place, failing at its write.
std::vector<ProgramCase> UnprivilegedRunsThatCannotWrite() {
  return {
      ProgramCase("pixdex")
          .Runs("pixdex", {"wall.tga"})
          .In(kPixdexFiles)
          .With(Unprivileged())
          .Prints(PixdexRead("wall.tga", 1, 1) + kPaletteMissing +
                  Saving("wall.lmp") + CannotWrite("wall.lmp"))
          .Exits(1)
          .Leaves(kPixdexFiles),
      ProgramCase("swatchgrab")
          .Runs("swatchgrab", {"swatch.tga"})
          .In(kSwatchgrabFiles)
          .With(Unprivileged())
          .Prints(SwatchgrabGrabbed("swatch.tga") + CannotWrite("palette.lmp"))
          .Exits(1)
          .Leaves(kSwatchgrabFiles),
      ProgramCase("swatchdraw")
          .Runs("swatchdraw", {"colours.lmp"})
          .In(kSwatchdrawFiles)
          .With(Unprivileged())
          .Prints(SwatchdrawSaving("colours.lmp") + CannotWrite("output.tga"))
          .Exits(1)
          .Leaves(kSwatchdrawFiles),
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
  // Each input's name is an empty directory.
  const DirectoryContents pixdex = {{"wall.lmp", kEarlierLmp},
                                    {"wall.tga/", ""}};
  const DirectoryContents swatchgrab = {{"palette.lmp", kEarlierPalette},
                                        {"swatch.tga/", ""}};
  const DirectoryContents swatchdraw = {{"output.tga", kEarlierChart},
                                        {"colours.lmp/", ""}};
  const ProgramCase cases[] = {
      ProgramCase("pixdex")
          .Runs("pixdex", {"wall.tga"})
          .In(pixdex)
          .Prints(transcript::kPixdexBanner + transcript::NotFound("wall.tga"))
          .Exits(1)
          .Leaves(pixdex),
      // A "palette.lmp" that is a directory is no palette: the built-in one
      // is used, and the earlier picture replaced.
      ProgramCase("pixdex's palette.lmp")
          .Runs("pixdex", {"wall.tga"})
          .In({{"wall.tga", kWhitePicture},
               {"wall.lmp", kEarlierLmp},
               {"palette.lmp/", ""}})
          .Prints(PixdexRead("wall.tga", 1, 1) + kPaletteMissing +
                  Saving("wall.lmp"))
          .Exits(0)
          .Leaves({{"wall.tga", kWhitePicture},
                   {"wall.lmp", kWhiteBuiltinLmp},
                   {"palette.lmp/", ""}}),
      ProgramCase("swatchgrab")
          .Runs("swatchgrab", {"swatch.tga"})
          .In(swatchgrab)
          .Prints(transcript::kSwatchgrabBanner +
                  transcript::NotFound("swatch.tga"))
          .Exits(1)
          .Leaves(swatchgrab),
      ProgramCase("swatchdraw")
          .Runs("swatchdraw", {"colours.lmp"})
          .In(swatchdraw)
          .Prints(transcript::kSwatchdrawBanner +
                  transcript::NotFound("colours.lmp"))
          .Exits(1)
          .Leaves(swatchdraw),
  };
  for (const ProgramCase& c : cases) RunProgramCase(c);
}

TEST(FaultInjection, FileShorterThanItsHeaderClaimsIsRefusedWithoutAllocating) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's memory limit";
  // 65535 x 65535 pixels would take 12.9 GB: with little memory a program
  // that allocated before it looked at the file's size would report the
  // allocation instead.
  const DirectoryContents pixdex = {
      {"big.tga", HundredBytesClaiming(65535, 65535)},
      {"big.lmp", kEarlierLmp}};
  const DirectoryContents swatchgrab = {
      {"swatch.tga", HundredBytesClaiming(16, 16)},
      {"palette.lmp", kEarlierPalette}};
  const DirectoryContents swatchdraw = {
      {"colours.lmp", kPalette.substr(0, 100)}, {"output.tga", kEarlierChart}};
  const ProgramCase cases[] = {
      ProgramCase("pixdex, 65535 x 65535")
          .Runs("pixdex", {"big.tga"})
          .In(pixdex)
          .With(SmallMemory())
          .Prints(transcript::PixdexValidating("big.tga") +
                  transcript::Resolution(65535, 65535) +
                  transcript::Truncated("big.tga"))
          .Exits(1)
          .Leaves(pixdex),
      ProgramCase("swatchgrab, 16 x 16")
          .Runs("swatchgrab", {"swatch.tga"})
          .In(swatchgrab)
          .With(SmallMemory())
          .Prints(transcript::SwatchgrabValidating("swatch.tga") +
                  transcript::Truncated("swatch.tga"))
          .Exits(1)
          .Leaves(swatchgrab),
      ProgramCase("swatchdraw, 100-byte palette")
          .Runs("swatchdraw", {"colours.lmp"})
          .In(swatchdraw)
          .With(SmallMemory())
          .Prints(SwatchdrawRead("colours.lmp") +
                  transcript::Truncated("colours.lmp"))
          .Exits(1)
          .Leaves(swatchdraw),
  };
  for (const ProgramCase& c : cases) RunProgramCase(c);
}

}  // namespace
