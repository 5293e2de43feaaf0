// The programs meeting through files, as a user runs them one after
// another in one directory.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/file_bytes.h"
#include "tests/program_case.h"
#include "tests/transcripts.h"

namespace {

// Entries 0 to 254 are those of Step37PaletteFile: red i, green (37i + 11)
// mod 256, blue 255 - i. Red alone tells them apart. Entry 255 is entry 77,
// (77, 44, 178), with one more blue: (77, 44, 179). Only entry 77 shares its
// red, and every other entry also differs in green (37 is odd, so 37(j - 77)
// is never a multiple of 256), so entry 255 lies at distance 1 from entry 77
// and at least 2 from all others.
constexpr int kNearestToLastEntry = 77;

std::string PaletteBytes() {
  std::string bytes = Step37PaletteFile();
  bytes.replace(3 * 255, 3, Rgb3(77, 44, 179));
  return bytes;
}

TEST(RoundTrip, APaletteDrawnAndGrabbedBackKeepsItsBytes) {
  ScratchDir dir;
  dir.Write("colours.lmp", PaletteBytes());

  const RunResult drawn = RunProgram("swatchdraw", {"colours.lmp"}, dir.path());
  ExpectRun(drawn, transcript::SwatchdrawDrawn("colours.lmp"), 0);

  const RunResult grabbed =
      RunProgram("swatchgrab", {"output.tga"}, dir.path());
  ExpectRun(grabbed, transcript::SwatchgrabGrabbed("output.tga"), 0);

  ExpectDirectoryHolds(dir, {{"colours.lmp", PaletteBytes()},
                             {"output.tga", SwatchTgaOf(PaletteBytes())},
                             {"palette.lmp", PaletteBytes()}});
}

TEST(RoundTrip, AGrabbedSwatchIndexesAPictureOfItsColoursInItsOrder) {
  // A picture of one row: entry i's colour at column i.
  const std::string palette = PaletteBytes();
  std::string strip_pixels;
  for (int i = 0; i < 256; ++i) strip_pixels += EntryAsBgr(palette, i);

  ScratchDir dir;
  dir.Write("swatch.tga", SwatchTgaOf(palette));
  dir.Write("strip.tga", TgaFile(256, 1, strip_pixels));

  const RunResult grabbed =
      RunProgram("swatchgrab", {"swatch.tga"}, dir.path());
  ExpectRun(grabbed, transcript::SwatchgrabGrabbed("swatch.tga"), 0);

  const RunResult indexed = RunProgram("pixdex", {"strip.tga"}, dir.path());
  ExpectRun(indexed,
            transcript::PixdexConverted("strip.tga", 256, 1,
                                        transcript::kPaletteFound, "strip.lmp"),
            0);

  // Each of the first 255 colours matches its own entry exactly; entry 255
  // is never chosen, so its colour goes to the nearest of the others.
  std::string expected = Le32(256) + Le32(1);
  for (int i = 0; i < 255; ++i) expected += static_cast<char>(i);
  expected += static_cast<char>(kNearestToLastEntry);
  ExpectDirectoryHolds(dir, {{"palette.lmp", PaletteBytes()},
                             {"strip.lmp", expected},
                             {"strip.tga", TgaFile(256, 1, strip_pixels)},
                             {"swatch.tga", SwatchTgaOf(palette)}});
}

}  // namespace
