// pixdraw from the outside: each test runs the built program in a scratch
// directory and compares its whole transcript, its exit status, its standard
// error and every file of the directory with bytes worked out here from the
// formats' rules: an LMP picture is width and height (32 bits each), then
// one index per pixel, top row first; the TGA drawn of it is the 18-byte
// header of type 2, depth 24, descriptor 0x20 (bit 5: top row first), then
// each index's colour as blue, green, red, top row first.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/directory_contents.h"
#include "tests/file_bytes.h"
#include "tests/program_case.h"
#include "tests/transcripts.h"

namespace {

using namespace transcript;

// The palette.lmp of most runs: no colour occurs twice in it.
const std::string kPalette = Step37PaletteFile();

// The entries of the built-in palette that are known by their values.
std::string KnownBuiltinEntries() {
  std::string bytes(768, '\0');
  const std::map<int, std::string> known = {
      {0, Rgb3(0, 0, 0)},         {7, Rgb3(107, 107, 107)},
      {16, Rgb3(15, 11, 7)},      {208, Rgb3(0, 0, 255)},
      {251, Rgb3(255, 0, 0)},     {254, Rgb3(255, 255, 255)},
      {255, Rgb3(159, 91, 83)},
  };
  for (const auto& [index, rgb] : known) bytes.replace(3 * index, 3, rgb);
  return bytes;
}
const std::string kBuiltin = KnownBuiltinEntries();

// The TGA that shows `indexes` (width * height of them, top row first) in
// the colours of `palette` (768 bytes, red, green, blue).
std::string ExpectedTga(std::uint16_t width, std::uint16_t height,
                        const std::string& indexes,
                        const std::string& palette) {
  std::string tga = TgaHeaderOf(width, height, TopRowFirstTga());
  for (int y = 0; y < height; ++y) {
    for (int c = 0; c < width; ++c) {
      const int index = static_cast<unsigned char>(
          indexes[static_cast<std::size_t>(y) * width + c]);
      tga += EntryAsBgr(palette, index);
    }
  }
  return tga;
}

// `count` indexes, each a different step of `stride` from `first`, mod 256.
std::string Indexes(int count, int first, int stride) {
  std::string indexes;
  for (int i = 0; i < count; ++i) {
    indexes += static_cast<char>((first + stride * i) % 256);
  }
  return indexes;
}

// A 3 x 2 picture of the built-in palette's known entries: top row blue,
// grey 107 and entry 255; bottom row black, white, red.
const std::string kSixIndexes("\xD0\x07\xFF\x00\xFE\xFB", 6);
const std::string kSixLmp = Lmp(3, 2, kSixIndexes);

// ---------------------------------------------------------------------------
// Drawing.

TEST(PixdrawDraw, BuiltinPaletteTranscriptAndRowOrder) {
  // The TGA stores the top row first: blue, grey, (159, 91, 83), then
  // black, white, red, each blue, green, red.
  const std::string tga =
      std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x03\0\x02\0\x18\x20", 18) +
      std::string("\xFF\x00\x00" "\x6B\x6B\x6B" "\x53\x5B\x9F"
                  "\x00\x00\x00" "\xFF\xFF\xFF" "\x00\x00\xFF", 18);
  ScratchDir dir;
  dir.Write("wall.lmp", kSixLmp);
  const RunResult run = RunProgram("pixdraw", {"wall.lmp"}, dir.path());
  ExpectRun(run, PixdrawDrawn("wall.lmp", 3, 2, kPaletteMissing), 0);
  ExpectDirectoryHolds(dir, {{"wall.lmp", kSixLmp}, {"wall.lmp.tga", tga}});
}

struct DrawCase {
  const char* label;
  std::vector<std::string> args;  // the first one is the input
  std::uint16_t width;
  std::uint16_t height;
  std::string indexes;
  std::string palette_file;  // "palette.lmp", none when empty
  DirectoryContents other_files;  // besides the input and "palette.lmp"
};

TEST(PixdrawDraw, EveryPictureIsDrawnInTheActivePalette) {
  const std::vector<DrawCase> cases = {
      {"built-in palette", {"wall.lmp"}, 3, 2, kSixIndexes, "", {}},
      {"palette.lmp decides every colour", {"pic.lmp"}, 5, 3,
       Indexes(15, 3, 17), kPalette, {}},
      {"longer palette.lmp: its first 768 bytes", {"pic.lmp"}, 4, 2,
       Indexes(8, 250, 1), kPalette + std::string(232, '\x11'), {}},
      {"width read from more than one byte", {"strip.lmp"}, 300, 1,
       Indexes(300, 0, 1), kPalette, {}},
      // Strips of 2^18 pixels: 374 rows of 700, twice, then 252 rows; 4 rows
      // of 65535, then one.
      {"three strips, the last one shorter", {"tall.lmp"}, 700, 1000,
       Indexes(700000, 5, 3), kPalette, {}},
      {"rows as wide as a TGA holds", {"wide.lmp"}, 65535, 5,
       Indexes(65535 * 5, 1, 11), kPalette, {}},
      {"0 x 0", {"none.lmp"}, 0, 0, "", kPalette, {}},
      {"3 x 0", {"none.lmp"}, 3, 0, "", "", {}},
      {"0 x 3", {"none.lmp"}, 0, 3, "", kPalette, {}},
      {"input in a subdirectory, output beside it", {"art/wall.lmp"}, 3, 2,
       kSixIndexes, kPalette, {}},
      {"name without extension", {"pic"}, 2, 1, "\x09\x0A", kPalette, {}},
      {"only the first argument", {"a.lmp", "b.lmp"}, 2, 1, "\x05\x06",
       kPalette, {{"b.lmp", Lmp(1, 1, "\x07")}}},
      {"earlier output replaced whole", {"a.lmp"}, 1, 1, "\x2A", kPalette,
       {{"a.lmp.tga", std::string(1000, 'x')}}},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string& input = c.args[0];
    const std::string lmp = Lmp(c.width, c.height, c.indexes);
    DirectoryContents files = c.other_files;
    files[input] = lmp;
    if (!c.palette_file.empty()) files["palette.lmp"] = c.palette_file;
    ScratchDir dir;
    dir.Write(files);

    const RunResult run = RunProgram("pixdraw", c.args, dir.path());
    const bool loaded = !c.palette_file.empty();
    ExpectRun(run,
              PixdrawDrawn(input, c.width, c.height,
                           loaded ? kPaletteFound : kPaletteMissing),
              0);
    files[input + ".tga"] = ExpectedTga(c.width, c.height, c.indexes,
                                        loaded ? kPalette : kBuiltin);
    ExpectDirectoryHolds(dir, files);
  }
}

// ---------------------------------------------------------------------------
// Refusals: each says why, exits with 1 and leaves every file as it was.

struct RefusalCase {
  const char* label;
  std::vector<std::string> args;
  DirectoryContents
      files;  // "w.lmp.tga" holds an earlier picture unless given here
  std::function<void(const ScratchDir&)> make;  // links, directories
  std::string transcript;
};

TEST(PixdrawRefusal, EveryFailureLeavesEveryFileAsItWas) {
  const std::string drawn_builtin =
      PixdrawDrawing("w.lmp", 3, 2, kPaletteMissing);
  const std::string drawn_loaded = PixdrawDrawing("w.lmp", 3, 2, kPaletteFound);
  const auto none = [](const ScratchDir&) {};
  const std::vector<RefusalCase> cases = {
      {"no argument", {}, {}, none, kPixdrawBanner + kPixdrawUsage},
      {"missing input",
       {"gone.lmp"},
       {},
       none,
       kPixdrawBanner + NotFound("gone.lmp")},
      {"directory as input",
       {"w.lmp"},
       {},
       [](const ScratchDir& d) { d.MakeDirectory("w.lmp"); },
       kPixdrawBanner + NotFound("w.lmp")},
      {"empty file",
       {"w.lmp"},
       {{"w.lmp", ""}},
       none,
       kPixdrawBanner + Opening("w.lmp") + kReadingLmpHeader +
           Truncated("w.lmp")},
      {"7 bytes",
       {"w.lmp"},
       {{"w.lmp", kSixLmp.substr(0, 7)}},
       none,
       kPixdrawBanner + Opening("w.lmp") + kReadingLmpHeader +
           Truncated("w.lmp")},
      {"one index missing",
       {"w.lmp"},
       {{"w.lmp", kSixLmp.substr(0, 13)}},
       none,
       PixdrawResolution("w.lmp", 3, 2) + Truncated("w.lmp")},
      {"one byte more than the picture",
       {"w.lmp"},
       {{"w.lmp", kSixLmp + "x"}},
       none,
       PixdrawResolution("w.lmp", 3, 2) + NotAnLmpPicture("w.lmp", 15, 14)},
      {"another picture after it",
       {"w.lmp"},
       {{"w.lmp", Lmp(2, 2, "\x01\x02\x03\x04") + "tail of another picture"}},
       none,
       PixdrawResolution("w.lmp", 2, 2) + NotAnLmpPicture("w.lmp", 35, 12)},
      // A TGA's first 8 bytes read as 0x00020000 x 0: not an LMP, rather
      // than too large.
      {"a TGA given for an LMP",
       {"brick.tga"},
       {{"brick.tga", TgaFile(2, 2, std::string(12, '\x40'))}},
       none,
       PixdrawResolution("brick.tga", 131072, 0) +
           NotAnLmpPicture("brick.tga", 30, 8)},
      {"65535 wide, cut short",
       {"w.lmp"},
       {{"w.lmp", Lmp(65535, 1, "ab")}},
       none,
       PixdrawResolution("w.lmp", 65535, 1) + Truncated("w.lmp")},
      {"65536 wide",
       {"w.lmp"},
       {{"w.lmp", Lmp(65536, 1, "ab")}},
       none,
       PixdrawResolution("w.lmp", 65536, 1) + TooLargeForTga("w.lmp")},
      {"65536 high",
       {"w.lmp"},
       {{"w.lmp", Lmp(1, 65536, "ab")}},
       none,
       PixdrawResolution("w.lmp", 1, 65536) + TooLargeForTga("w.lmp")},
      {"too large comes before truncated",
       {"w.lmp"},
       {{"w.lmp", Lmp(0xFFFFFFFF, 0xFFFFFFFF, "")}},
       none,
       PixdrawResolution("w.lmp", 4294967295ul, 4294967295ul) +
           TooLargeForTga("w.lmp")},
      {"palette.lmp cut short",
       {"w.lmp"},
       {{"w.lmp", kSixLmp}, {"palette.lmp", kPalette.substr(0, 767)}},
       none,
       PixdrawResolution("w.lmp", 3, 2) + kReadingLmpPixels + kPaletteFound +
           Truncated("palette.lmp")},
      {"output a hard link of the input",
       {"w.lmp"},
       {{"w.lmp", kSixLmp}},
       [](const ScratchDir& d) {
         std::filesystem::create_hard_link(d.PathOf("w.lmp"),
                                           d.PathOf("w.lmp.tga"));
       },
       drawn_builtin + WouldOverwriteAnInput("w.lmp.tga")},
      {"output linked to the palette read",
       {"w.lmp"},
       {{"w.lmp", kSixLmp}, {"palette.lmp", kPalette}},
       [](const ScratchDir& d) {
         std::filesystem::create_symlink("palette.lmp", d.PathOf("w.lmp.tga"));
       },
       drawn_loaded + WouldOverwriteAnInput("w.lmp.tga")},
      {"output that cannot be written",
       {"w.lmp"},
       {{"w.lmp", kSixLmp}},
       [](const ScratchDir& d) {
         d.MakeDirectory("w.lmp.tga");
         d.Write("w.lmp.tga/keep", "kept");
       },
       drawn_builtin + Saving("w.lmp.tga") + CannotWrite("w.lmp.tga")},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    dir.Write(c.files);
    c.make(dir);
    if (!dir.Exists("w.lmp.tga")) dir.Write("w.lmp.tga", "earlier picture");
    const DirectoryContents before = dir.Contents();

    const RunResult run = RunProgram("pixdraw", c.args, dir.path());
    ExpectRun(run, c.transcript, 1);
    ExpectDirectoryHolds(dir, before);
  }
}

TEST(PixdrawMemory, APictureLargerThanTheMemoryLimitIsDrawnInStrips) {
  if (!ProgramsRunNatively()) GTEST_SKIP() << "needs the host's memory limit";
  // A sparse LMP of 5000 x 5000 pixels, every index 0 (25 MB of holes), is
  // drawn under a limit of 64 MiB, which neither its indexes and the 75 MB
  // TGA together nor the TGA alone would fit: the TGA of black pixels, entry
  // 0 of the built-in palette, top row first.
  constexpr std::uint32_t kSide = 5000;
  ScratchDir dir;
  dir.Write("big.lmp", Le32(kSide) + Le32(kSide));
  std::filesystem::resize_file(dir.PathOf("big.lmp"),
                               8 + std::uint64_t{kSide} * kSide);
  ASSERT_EQ(chmod(dir.PathOf("big.lmp").c_str(), 0644), 0);
  RunOptions options;
  options.memory_limit_bytes = 64ull << 20;
  const RunResult run = RunProgram("pixdraw", {"big.lmp"}, dir.path(), options);
  ExpectRun(run, PixdrawDrawn("big.lmp", kSide, kSide, kPaletteMissing), 0);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"big.lmp", "big.lmp.tga"}));
  const std::string drawn = dir.Read("big.lmp.tga");
  ASSERT_EQ(drawn.size(), 18 + 3ull * kSide * kSide);
  EXPECT_EQ(drawn.substr(0, 18),
            TgaHeaderOf(kSide, kSide, TopRowFirstTga()));
  EXPECT_EQ(drawn.find_first_not_of('\0', 18), std::string::npos);
}

TEST(PixdrawMemory, AnAllocationThatFailsEndsInTheOutOfMemoryLine) {
  if (!ProgramsRunNatively() || ProgramsUseAddressSanitizer()) {
    GTEST_SKIP() << "needs a preloaded library";
  }
  // 200 x 100 pixels: one strip, whose buffers of indexes and colours are
  // both large allocations. All large allocations of a run, and each of the
  // first eight in turn (a run makes fewer), made to fail: the run either ends in the out-of-memory line
  // after the size check with every file as it was, or draws the picture;
  // with all of them failing, the strip cannot be had.
  const std::string indexes = Indexes(20000, 0, 7);
  const DirectoryContents before = {{"w.lmp", Lmp(200, 100, indexes)},
                                    {"palette.lmp", kPalette},
                                    {"w.lmp.tga", "earlier picture"}};
  DirectoryContents drawn = before;
  drawn["w.lmp.tga"] = ExpectedTga(200, 100, indexes, kPalette);
  const auto run_failing = [&](const std::string& which) {
    SCOPED_TRACE(which);
    ScratchDir dir;
    dir.Write(before);
    RunOptions options;
    options.failing_calls = {"SUITE_FAIL_LARGE_ALLOCATIONS=" + which};
    const RunResult run =
        RunProgram("pixdraw", {"w.lmp"}, dir.path(), options);
    if (run.exit_status == 1) {
      ExpectRun(run, PixdrawResolution("w.lmp", 200, 100) + kOutOfMemory, 1);
      ExpectDirectoryHolds(dir, before);
    } else {
      ExpectRun(run, PixdrawDrawn("w.lmp", 200, 100, kPaletteFound), 0);
      ExpectDirectoryHolds(dir, drawn);
    }
    return run.exit_status == 1;
  };
  EXPECT_TRUE(run_failing("1+"));
  int out_of_memory = 0;
  for (int k = 1; k <= 8; ++k) out_of_memory += run_failing(std::to_string(k));
  // The two buffers of the strip at least.
  EXPECT_GE(out_of_memory, 2);
}

// ---------------------------------------------------------------------------
// Round trips through pixdex.

// Runs pixdex or pixdraw on `input`, a picture of `width` x `height`, in
// `dir` and expects it to succeed with the whole transcript of a success,
// with the palette.lmp of `dir` or, without one, the built-in palette.
void RunOk(const std::string& program, const std::string& input,
           const ScratchDir& dir, int width, int height) {
  const std::string& palette_lines =
      std::filesystem::exists(dir.PathOf("palette.lmp")) ? kPaletteFound
                                                         : kPaletteMissing;
  const RunResult run = RunProgram(program, {input}, dir.path());
  ExpectRun(run,
            program == "pixdraw"
                ? PixdrawDrawn(input, width, height, palette_lines)
                : PixdexConverted(input, width, height, palette_lines,
                                  input.substr(0, input.size() - 3) + "lmp"),
            0);
}

TEST(PixdrawRoundTrip, PixdexGivesBackTheSameIndexesForADistinctPalette) {
  // pixdex -> pixdraw -> pixdex: a picture painted in the colours of entries
  // 0 to 254 of a palette without repeated colours is indexed, drawn and
  // indexed again into the same bytes.
  const std::string indexes = Indexes(7 * 5, 1, 29);  // no 255 among them
  ASSERT_EQ(indexes.find('\xFF'), std::string::npos);
  ScratchDir dir;
  dir.Write("palette.lmp", kPalette);
  dir.Write("wall.tga", ExpectedTga(7, 5, indexes, kPalette));

  RunOk("pixdex", "wall.tga", dir, 7, 5);
  EXPECT_EQ(dir.Read("wall.lmp"), Lmp(7, 5, indexes));
  RunOk("pixdraw", "wall.lmp", dir, 7, 5);
  EXPECT_EQ(dir.Read("wall.lmp.tga"), dir.Read("wall.tga"));
  RunOk("pixdex", "wall.lmp.tga", dir, 7, 5);
  EXPECT_EQ(dir.Read("wall.lmp.lmp"), Lmp(7, 5, indexes));
}

TEST(PixdrawRoundTrip, ColoursComeBackWhateverThePalette) {
  // Every index but 255 (which the search never returns, so that its pixels
  // come back in the colour of the nearest other entry): drawn, indexed and
  // drawn again, the picture keeps its colours, even where the palette
  // holds a colour twice and the second index turns into the first.
  std::string repeated = kPalette;
  repeated.replace(3 * 200, 3, kPalette.substr(3 * 100, 3));
  repeated.replace(3 * 30, 3, kPalette.substr(3 * 3, 3));
  const std::string indexes = Indexes(255, 0, 1);
  struct Case {
    const char* label;
    std::string palette;  // none: the built-in palette
  };
  const Case cases[] = {{"repeated entries", repeated}, {"built-in", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    if (!c.palette.empty()) dir.Write("palette.lmp", c.palette);
    dir.Write("all.lmp", Lmp(15, 17, indexes));
    RunOk("pixdraw", "all.lmp", dir, 15, 17);
    EXPECT_EQ(dir.Read("all.lmp.tga"),
              ExpectedTga(15, 17, indexes,
                          c.palette.empty() ? BuiltinPaletteFileBytes()
                                            : c.palette));
    RunOk("pixdex", "all.lmp.tga", dir, 15, 17);
    RunOk("pixdraw", "all.lmp.lmp", dir, 15, 17);
    EXPECT_EQ(dir.Read("all.lmp.lmp.tga"), dir.Read("all.lmp.tga"));
  }
  // With the repeated entries, 200 became 100 and 30 became 3.
  ScratchDir dir;
  dir.Write("palette.lmp", repeated);
  dir.Write("all.tga", ExpectedTga(15, 17, indexes, repeated));
  RunOk("pixdex", "all.tga", dir, 15, 17);
  std::string expected = indexes;
  expected[200] = static_cast<char>(100);
  expected[30] = static_cast<char>(3);
  EXPECT_EQ(dir.Read("all.lmp"), Lmp(15, 17, expected));
}

// ---------------------------------------------------------------------------
// The built-in palette as a file.

TEST(BuiltinPaletteFile, HoldsThePaletteUsedWhenNoneIsFound) {
  const std::string palette = BuiltinPaletteFileBytes();
  ASSERT_EQ(palette.size(), 768u) << "the built-in palette file";
  for (int index : {0, 7, 16, 208, 251, 254, 255}) {
    EXPECT_EQ(palette.substr(3 * index, 3), kBuiltin.substr(3 * index, 3))
        << "entry " << index;
  }

  // swatchdraw's chart of the file shows the picture that pixdraw draws,
  // with no palette.lmp, of the 16 x 16 LMP whose index at column c of row y
  // is 16 y + c: the same header but for descriptor bit 5, and the same rows
  // stored in the other order.
  const std::string indexes = Indexes(256, 0, 1);
  ScratchDir dir;
  dir.Write("builtin-palette.lmp", palette);
  dir.Write("all.lmp", Lmp(16, 16, indexes));
  const RunResult drawn =
      RunProgram("swatchdraw", {"builtin-palette.lmp"}, dir.path());
  ExpectRun(drawn, SwatchdrawDrawn("builtin-palette.lmp"), 0);
  RunOk("pixdraw", "all.lmp", dir, 16, 16);
  EXPECT_EQ(dir.Read("all.lmp.tga"), ExpectedTga(16, 16, indexes, palette));
  const std::string picture = dir.Read("all.lmp.tga");
  std::string chart = picture.substr(0, 17) + '\0';
  for (int stored_row = 15; stored_row >= 0; --stored_row) {
    chart += picture.substr(18 + 48 * stored_row, 48);
  }
  EXPECT_EQ(dir.Read("output.tga"), chart);
}

}  // namespace
