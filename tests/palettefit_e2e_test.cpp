// palettefit end to end: pictures read with pixdex's checks and messages,
// one palette fitted to all their pixels, "palette.lmp" written into place,
// and every failure leaving every file as it was.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/file_bytes.h"
#include "tests/program_case.h"
#include "tests/transcripts.h"

namespace {

using transcript::CannotWrite;
using transcript::kPalettefitBanner;
using transcript::kReadingPixels;
using transcript::kValidating;
using transcript::Not24Bit;
using transcript::NotFound;
using transcript::NotUncompressedRgb;
using transcript::Opening;
using transcript::Resolution;
using transcript::Saving;
using transcript::Truncated;
using transcript::WouldOverwriteAnInput;

// Opening, checking and reading one picture, as pixdex prints it.
std::string Read(const std::string& path, int width, int height) {
  return Opening(path) + kValidating + Resolution(width, height) +
         kReadingPixels;
}

std::string Fitting(int pixels, int colours) {
  return transcript::PalettefitFitting(pixels, colours);
}

const std::string kExact = transcript::kPalettefitExact;

// 2 x 1: pure red, pure green; stored bottom row first. 1 x 1: pure blue,
// stored top row first (descriptor bit 5): only the colours count.
const std::string kRedGreen =
    TgaFile(2, 1, Bgr(255, 0, 0) + Bgr(0, 255, 0));
const std::string kBlue = [] {
  TgaFields fields;
  fields.descriptor = 0x20;
  return TgaFile(1, 1, Bgr(0, 0, 255), fields);
}();

// The palette fitted to those three colours. Each colour is an entry; the
// other 252 fitted entries are greys that no picture holds, the 256 levels
// taken in bit-reversed order (0, 128, 64, 192, ...) until there are enough:
// every level but the last four of that order, 63, 191, 127 and 255. In
// chart order the greys come first, darkest first, then the colours by
// hue (red, green, blue), then each row of 16 is put dark to light by its
// luma 299 R + 587 G + 114 B: the last row holds the three colours and the
// greys 243 to 254, and sorts blue (luma 29 070), red (76 245), green
// (149 685) before the greys (243 000 and up). Entry 255 is magenta.
const std::string kRgbPalette = [] {
  std::string bytes;
  for (int level = 0; level <= 242; ++level) {
    if (level == 63 || level == 127 || level == 191) continue;
    bytes += Rgb3(level, level, level);
  }
  bytes += Rgb3(0, 0, 255) + Rgb3(255, 0, 0) + Rgb3(0, 255, 0);
  for (int level = 243; level <= 254; ++level) {
    bytes += Rgb3(level, level, level);
  }
  return bytes + Rgb3(255, 0, 255);
}();

const std::string kEarlierPalette(768, '\x5A');
const std::string kDepth32 = TgaFile(1, 1, "\x01\x02\x03\x04", [] {
  TgaFields fields;
  fields.pixel_depth = 32;
  return fields;
}());
const std::string kCompressed = TgaFile(1, 1, Bgr(1, 2, 3), [] {
  TgaFields fields;
  fields.image_type = 10;
  return fields;
}());
const std::string kShort = TgaFile(2, 2, Bgr(1, 2, 3));

ProgramCase Palettefit(const char* label, std::vector<std::string> args,
                       DirectoryContents before, std::string transcript,
                       int exit_status, DirectoryContents after) {
  return ProgramCase(label)
      .Runs("palettefit", std::move(args))
      .In(std::move(before))
      .Prints(std::move(transcript))
      .Exits(exit_status)
      .Leaves(std::move(after));
}

TEST(Palettefit, FitsPicturesAndReportsTheFit) {
  const ProgramCase cases[] = {
      Palettefit("two pictures of three colours", {"a.tga", "b.tga"},
                 {{"a.tga", kRedGreen}, {"b.tga", kBlue}},
                 kPalettefitBanner + Read("a.tga", 2, 1) +
                     Read("b.tga", 1, 1) + Fitting(3, 3) +
                     Saving("palette.lmp") + kExact,
                 0,
                 {{"a.tga", kRedGreen},
                  {"b.tga", kBlue},
                  {"palette.lmp", kRgbPalette}}),
      Palettefit("an earlier palette replaced, a picture in a directory",
                 {"b.tga", "d/a.tga"},
                 {{"d/a.tga", kRedGreen},
                  {"b.tga", kBlue},
                  {"palette.lmp", kEarlierPalette}},
                 kPalettefitBanner + Read("b.tga", 1, 1) +
                     Read("d/a.tga", 2, 1) + Fitting(3, 3) +
                     Saving("palette.lmp") + kExact,
                 0,
                 {{"d/a.tga", kRedGreen},
                  {"b.tga", kBlue},
                  {"palette.lmp", kRgbPalette}}),
      // The same picture twice counts its pixels twice.
      Palettefit("one picture named twice", {"a.tga", "a.tga", "b.tga"},
                 {{"a.tga", kRedGreen}, {"b.tga", kBlue}},
                 kPalettefitBanner + Read("a.tga", 2, 1) +
                     Read("a.tga", 2, 1) + Read("b.tga", 1, 1) +
                     Fitting(5, 3) + Saving("palette.lmp") + kExact,
                 0,
                 {{"a.tga", kRedGreen},
                  {"b.tga", kBlue},
                  {"palette.lmp", kRgbPalette}}),
  };
  for (const ProgramCase& c : cases) RunProgramCase(c);
}

TEST(Palettefit, StopsAtTheFirstBadPictureAndChangesNothing) {
  const DirectoryContents good = {{"a.tga", kRedGreen},
                                  {"palette.lmp", kEarlierPalette}};
  const auto with = [&good](const std::string& name,
                            const std::string& bytes) {
    DirectoryContents files = good;
    files[name] = bytes;
    return files;
  };
  const std::string after_a = kPalettefitBanner + Read("a.tga", 2, 1);
  const ProgramCase cases[] = {
      Palettefit("no picture", {}, good,
                 kPalettefitBanner +
                     "[ERROR] No .TGA file specified.\n\n"
                     "Usage: palettefit picture.tga [picture.tga ...]\n\n",
                 1, good),
      Palettefit("a missing picture after a good one", {"a.tga", "gone.tga"},
                 good, after_a + NotFound("gone.tga"), 1, good),
      Palettefit("a picture of 32 bits before a good one",
                 {"deep.tga", "a.tga"}, with("deep.tga", kDepth32),
                 kPalettefitBanner + Opening("deep.tga") + kValidating +
                     Not24Bit("deep.tga"),
                 1, with("deep.tga", kDepth32)),
      Palettefit("a compressed picture between good ones",
                 {"a.tga", "rle.tga", "a.tga"}, with("rle.tga", kCompressed),
                 after_a + Opening("rle.tga") + kValidating +
                     NotUncompressedRgb("rle.tga"),
                 1, with("rle.tga", kCompressed)),
      Palettefit("a picture shorter than its header says",
                 {"a.tga", "short.tga"}, with("short.tga", kShort),
                 after_a + Opening("short.tga") + kValidating +
                     Resolution(2, 2) + Truncated("short.tga"),
                 1, with("short.tga", kShort)),
      Palettefit("a directory for a picture", {"a.tga", "d"}, with("d/", ""),
                 after_a + NotFound("d"), 1, with("d/", "")),
  };
  for (const ProgramCase& c : cases) RunProgramCase(c);
}

TEST(Palettefit, RefusesAnOutputItCannotWriteAndChangesNothing) {
  const DirectoryContents empty_in_the_way = {
      {"a.tga", kRedGreen}, {"b.tga", kBlue}, {"palette.lmp/", ""}};
  const DirectoryContents full_in_the_way = {
      {"a.tga", kRedGreen}, {"b.tga", kBlue}, {"palette.lmp/keep", "kept"}};
  const std::string fitted = kPalettefitBanner + Read("a.tga", 2, 1) +
                             Read("b.tga", 1, 1) + Fitting(3, 3);
  // A picture stored under the palette's own name, given by another path.
  const DirectoryContents named = {{"palette.lmp", kRedGreen},
                                   {"b.tga", kBlue}};
  const ProgramCase cases[] = {
      Palettefit("an empty directory in the way", {"a.tga", "b.tga"},
                 empty_in_the_way,
                 fitted + Saving("palette.lmp") + CannotWrite("palette.lmp"),
                 1, empty_in_the_way),
      Palettefit("a directory holding a file in the way", {"a.tga", "b.tga"},
                 full_in_the_way,
                 fitted + Saving("palette.lmp") + CannotWrite("palette.lmp"),
                 1, full_in_the_way),
      Palettefit("palette.lmp among the pictures", {"b.tga", "./palette.lmp"},
                 named,
                 kPalettefitBanner + Read("b.tga", 1, 1) +
                     Read("./palette.lmp", 2, 1) + Fitting(3, 3) +
                     WouldOverwriteAnInput("palette.lmp"),
                 1, named),
  };
  for (const ProgramCase& c : cases) RunProgramCase(c);
}

}  // namespace
