// How each of the four programs puts its output in place: an earlier
// output is replaced whole by a new file, and an output that cannot be put
// in place is reported with every file left as it was and no temporary file
// left behind. One table for all four programs; each row runs one program
// and compares its whole transcript, its exit status and every file of the
// directory afterwards.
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
using transcript::kPaletteMissing;
using transcript::PixdexConverted;
using transcript::PixdrawDrawing;
using transcript::PixdrawDrawn;
using transcript::Saving;
using transcript::SwatchdrawDrawn;
using transcript::SwatchdrawSaving;
using transcript::SwatchgrabGrabbed;

// A 1 x 1 white picture: index 254 in the built-in palette, where white
// stands at 254 and nowhere else.
const std::string kWhitePicture = TgaFile(1, 1, Bgr(255, 255, 255));
const std::string kWhiteBuiltinLmp = Lmp(1, 1, "\xFE");
// pixdraw draws that picture back in white, entry 254, top row first.
const std::string kWhiteDrawn =
    TgaFile(1, 1, Bgr(255, 255, 255), TopRowFirstTga());

const std::string kPalette = DistinctPaletteFile();
const std::string kSwatch = SwatchTgaOf(kPalette);

// Earlier outputs, each other bytes than the run makes.
const std::string kEarlierLmp(100, 'x');  // longer than the new picture
const std::string kEarlierPalette(768, '\x5A');
const std::string kEarlierChart(786, '\x5A');

struct ReplaceCase {
  ProgramCase run;
  // The earlier output: made readable by its owner alone and given a second
  // name, `kept`, before the run. A new file takes its name; the old one
  // stays under `kept` with its bytes (the rename detaches the second
  // name), and the new file keeps the earlier one's permission bits.
  const char* output;
  const char* kept;
};

TEST(EveryProgram, ReplacesAnEarlierOutputWhole) {
  const ReplaceCase cases[] = {
      {ProgramCase("pixdex, an earlier picture longer than the new one")
           .Runs("pixdex", {"wall.tga"})
           .In({{"wall.tga", kWhitePicture}, {"wall.lmp", kEarlierLmp}})
           .Prints(
               PixdexConverted("wall.tga", 1, 1, kPaletteMissing, "wall.lmp"))
           .Exits(0)
           .Leaves({{"wall.tga", kWhitePicture},
                    {"wall.lmp", kWhiteBuiltinLmp},
                    {"kept.lmp", kEarlierLmp}}),
       "wall.lmp", "kept.lmp"},
      {ProgramCase("swatchgrab, an earlier palette")
           .Runs("swatchgrab", {"swatch.tga"})
           .In({{"swatch.tga", kSwatch}, {"palette.lmp", kEarlierPalette}})
           .Prints(SwatchgrabGrabbed("swatch.tga"))
           .Exits(0)
           .Leaves({{"swatch.tga", kSwatch},
                    {"palette.lmp", kPalette},
                    {"kept.lmp", kEarlierPalette}}),
       "palette.lmp", "kept.lmp"},
      // An earlier "palette.lmp" of any length gives way to exactly 768
      // bytes. 232 bytes of white after the palette: read from anywhere but
      // the start, the entries would not be the palette's.
      {ProgramCase("swatchgrab, an earlier palette of 1000 bytes")
           .Runs("swatchgrab", {"swatch.tga"})
           .In({{"swatch.tga", kSwatch},
                {"palette.lmp", kPalette + std::string(232, '\xFF')}})
           .Prints(SwatchgrabGrabbed("swatch.tga"))
           .Exits(0)
           .Leaves({{"swatch.tga", kSwatch},
                    {"palette.lmp", kPalette},
                    {"kept.lmp", kPalette + std::string(232, '\xFF')}}),
       "palette.lmp", "kept.lmp"},
      {ProgramCase("swatchgrab, an earlier palette one byte short")
           .Runs("swatchgrab", {"swatch.tga"})
           .In({{"swatch.tga", kSwatch},
                {"palette.lmp", kPalette.substr(0, 767)}})
           .Prints(SwatchgrabGrabbed("swatch.tga"))
           .Exits(0)
           .Leaves({{"swatch.tga", kSwatch},
                    {"palette.lmp", kPalette},
                    {"kept.lmp", kPalette.substr(0, 767)}}),
       "palette.lmp", "kept.lmp"},
      {ProgramCase("swatchdraw, an earlier chart")
           .Runs("swatchdraw", {"colours.lmp"})
           .In({{"colours.lmp", kPalette}, {"output.tga", kEarlierChart}})
           .Prints(SwatchdrawDrawn("colours.lmp"))
           .Exits(0)
           .Leaves({{"colours.lmp", kPalette},
                    {"output.tga", kSwatch},
                    {"kept.tga", kEarlierChart}}),
       "output.tga", "kept.tga"},
      {ProgramCase("pixdraw, an earlier drawing")
           .Runs("pixdraw", {"wall.lmp"})
           .In({{"wall.lmp", kWhiteBuiltinLmp},
                {"wall.lmp.tga", kEarlierChart}})
           .Prints(PixdrawDrawn("wall.lmp", 1, 1, kPaletteMissing))
           .Exits(0)
           .Leaves({{"wall.lmp", kWhiteBuiltinLmp},
                    {"wall.lmp.tga", kWhiteDrawn},
                    {"kept.tga", kEarlierChart}}),
       "wall.lmp.tga", "kept.tga"},
  };
  for (const ReplaceCase& c : cases) {
    RunProgramCase(
        c.run,
        [&c](const ScratchDir& dir) {
          ASSERT_EQ(chmod(dir.PathOf(c.output).c_str(), 0600), 0);
          ASSERT_EQ(
              link(dir.PathOf(c.output).c_str(), dir.PathOf(c.kept).c_str()),
              0);
        },
        [&c](const ScratchDir& dir) {
          if (!ProgramsRunNatively()) return;  // the host's permissions
          struct stat status;
          ASSERT_EQ(stat(dir.PathOf(c.output).c_str(), &status), 0);
          EXPECT_EQ(status.st_mode & 07777, 0600);
        });
  }
}

TEST(EveryProgram, ReportsAnOutputThatCannotBeWrittenAndChangesNothing) {
  // A directory stands at the output path, empty or not: the finished file
  // cannot be put in its place.
  const DirectoryContents pixdex = {{"wall.tga", kWhitePicture},
                                    {"wall.lmp/", ""}};
  const DirectoryContents pixdex_keep = {{"wall.tga", kWhitePicture},
                                         {"wall.lmp/keep", "kept"}};
  const std::string pixdex_transcript =
      PixdexConverted("wall.tga", 1, 1, kPaletteMissing, "wall.lmp") +
      CannotWrite("wall.lmp");
  const DirectoryContents swatchgrab = {{"swatch.tga", kSwatch},
                                        {"palette.lmp/", ""}};
  const DirectoryContents swatchgrab_keep = {{"swatch.tga", kSwatch},
                                             {"palette.lmp/keep", "kept"}};
  const std::string swatchgrab_transcript =
      SwatchgrabGrabbed("swatch.tga") + CannotWrite("palette.lmp");
  const DirectoryContents swatchdraw = {{"colours.lmp", kPalette},
                                        {"output.tga/", ""}};
  const DirectoryContents swatchdraw_keep = {{"colours.lmp", kPalette},
                                             {"output.tga/keep", "kept"}};
  // Without the line that says the conversion is done.
  const std::string swatchdraw_transcript =
      SwatchdrawSaving("colours.lmp") + CannotWrite("output.tga");
  const DirectoryContents pixdraw = {{"wall.lmp", kWhiteBuiltinLmp},
                                     {"wall.lmp.tga/", ""}};
  const DirectoryContents pixdraw_keep = {{"wall.lmp", kWhiteBuiltinLmp},
                                          {"wall.lmp.tga/keep", "kept"}};
  const std::string pixdraw_transcript =
      PixdrawDrawing("wall.lmp", 1, 1, kPaletteMissing) +
      Saving("wall.lmp.tga") + CannotWrite("wall.lmp.tga");
  const ProgramCase cases[] = {
      ProgramCase("pixdex, a directory holding a file")
          .Runs("pixdex", {"wall.tga"})
          .In(pixdex_keep)
          .Prints(pixdex_transcript)
          .Exits(1)
          .Leaves(pixdex_keep),
      ProgramCase("pixdex, an empty directory")
          .Runs("pixdex", {"wall.tga"})
          .In(pixdex)
          .Prints(pixdex_transcript)
          .Exits(1)
          .Leaves(pixdex),
      ProgramCase("swatchgrab, a directory holding a file")
          .Runs("swatchgrab", {"swatch.tga"})
          .In(swatchgrab_keep)
          .Prints(swatchgrab_transcript)
          .Exits(1)
          .Leaves(swatchgrab_keep),
      ProgramCase("swatchgrab, an empty directory")
          .Runs("swatchgrab", {"swatch.tga"})
          .In(swatchgrab)
          .Prints(swatchgrab_transcript)
          .Exits(1)
          .Leaves(swatchgrab),
      ProgramCase("swatchdraw, a directory holding a file")
          .Runs("swatchdraw", {"colours.lmp"})
          .In(swatchdraw_keep)
          .Prints(swatchdraw_transcript)
          .Exits(1)
          .Leaves(swatchdraw_keep),
      ProgramCase("swatchdraw, an empty directory")
          .Runs("swatchdraw", {"colours.lmp"})
          .In(swatchdraw)
          .Prints(swatchdraw_transcript)
          .Exits(1)
          .Leaves(swatchdraw),
      ProgramCase("pixdraw, a directory holding a file")
          .Runs("pixdraw", {"wall.lmp"})
          .In(pixdraw_keep)
          .Prints(pixdraw_transcript)
          .Exits(1)
          .Leaves(pixdraw_keep),
      ProgramCase("pixdraw, an empty directory")
          .Runs("pixdraw", {"wall.lmp"})
          .In(pixdraw)
          .Prints(pixdraw_transcript)
          .Exits(1)
          .Leaves(pixdraw),
  };
  for (const ProgramCase& c : cases) RunProgramCase(c);
}

}  // namespace
