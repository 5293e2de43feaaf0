// Every search kernel, held against the plain scan; a kernel that this
// processor cannot run is reported as skipped, by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "palettes/builtin_palette.h"
#include "search/kernels_for_tests.h"
#include "search/search.h"

namespace {

using Bgr = std::vector<std::uint8_t>;  // pixels stored blue, green, red

// Bytes after the last index that a search must leave alone.
constexpr std::size_t kGuardBytes = 80;
constexpr std::uint8_t kGuard = 0xA5;

std::vector<std::uint8_t> PlainScan(const Palette& palette, const Bgr& bgr) {
  std::vector<std::uint8_t> indexes;
  for (std::size_t i = 0; i + 2 < bgr.size(); i += 3) {
    indexes.push_back(
        FindNearestIndex(palette, bgr[i + 2], bgr[i + 1], bgr[i]));
  }
  return indexes;
}

// Indexes `bgr` in one call with `kernel`; the pixels are copied into a
// buffer of their exact size, so that reading past them is caught by an
// address sanitizer.
std::vector<std::uint8_t> IndexWith(SearchKernel kernel, const Palette& palette,
                                    const Bgr& bgr) {
  const NearestIndexSearch search(palette, kernel);
  EXPECT_EQ(search.kernel(), kernel);
  const std::size_t count = bgr.size() / 3;
  const std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[bgr.size()]);
  std::copy(bgr.begin(), bgr.end(), pixels.get());
  std::vector<std::uint8_t> indexes(count + kGuardBytes, kGuard);
  search.IndexBgrPixels(pixels.get(), count, indexes.data());
  for (std::size_t i = count; i < indexes.size(); ++i) {
    EXPECT_EQ(indexes[i], kGuard) << "written past the last pixel at " << i;
  }
  indexes.resize(count);
  return indexes;
}

std::string Describe(const Bgr& bgr, std::size_t pixel) {
  return "pixel " + std::to_string(pixel) + " (red " +
         std::to_string(bgr[3 * pixel + 2]) + ", green " +
         std::to_string(bgr[3 * pixel + 1]) + ", blue " +
         std::to_string(bgr[3 * pixel]) + ")";
}

// `kernel` gives `expected`, index for index.
void ExpectKernelGives(SearchKernel kernel,
                       const std::vector<std::uint8_t>& expected,
                       const Palette& palette, const Bgr& bgr) {
  const std::vector<std::uint8_t> indexes = IndexWith(kernel, palette, bgr);
  ASSERT_EQ(indexes.size(), expected.size());
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    ASSERT_EQ(int{indexes[i]}, int{expected[i]}) << Describe(bgr, i);
  }
}

// The shortest runs that `kernel` searches by cells and by fine cells,
// those it has.
std::vector<std::size_t> CellRunLengths(SearchKernel kernel) {
  std::vector<std::size_t> lengths;
  for (const std::size_t from :
       {CellSearchFrom(kernel), FineCellSearchFrom(kernel)}) {
    if (from != kNeverByCells) lengths.push_back(from);
  }
  return lengths;
}

// The same, and again with the pixels repeated into runs long enough to be
// searched by cells and by fine cells.
void ExpectKernelGivesAlsoByCells(SearchKernel kernel,
                                  const std::vector<std::uint8_t>& expected,
                                  const Palette& palette, const Bgr& bgr) {
  ExpectKernelGives(kernel, expected, palette, bgr);
  for (const std::size_t from : CellRunLengths(kernel)) {
    Bgr long_bgr;
    std::vector<std::uint8_t> long_expected;
    while (long_expected.size() < from + 100) {
      long_bgr.insert(long_bgr.end(), bgr.begin(), bgr.end());
      long_expected.insert(long_expected.end(), expected.begin(),
                           expected.end());
    }
    SCOPED_TRACE("repeated to " + std::to_string(long_expected.size()) +
                 " pixels");
    ExpectKernelGives(kernel, long_expected, palette, long_bgr);
  }
}

void ExpectKernelMatchesPlainScan(SearchKernel kernel, const Palette& palette,
                                  const Bgr& bgr) {
  ExpectKernelGives(kernel, PlainScan(palette, bgr), palette, bgr);
}

void AppendPixel(Bgr* bgr, const Rgb& colour) {
  bgr->push_back(colour.blue);
  bgr->push_back(colour.green);
  bgr->push_back(colour.red);
}

Rgb RandomColour(std::mt19937* random) {
  std::uniform_int_distribution<int> byte(0, 255);
  return Rgb{static_cast<std::uint8_t>(byte(*random)),
             static_cast<std::uint8_t>(byte(*random)),
             static_cast<std::uint8_t>(byte(*random))};
}

Palette RandomPalette(std::mt19937* random) {
  Palette palette;
  for (Rgb& entry : palette) entry = RandomColour(random);
  return palette;
}

Palette EntriesLike(std::uint32_t seed, int distinct, int channel_limit) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, channel_limit);
  std::vector<Rgb> colours;
  for (int i = 0; i < distinct; ++i) {
    colours.push_back(Rgb{static_cast<std::uint8_t>(byte(random)),
                          static_cast<std::uint8_t>(byte(random)),
                          static_cast<std::uint8_t>(byte(random))});
  }
  std::uniform_int_distribution<int> pick(0, distinct - 1);
  Palette palette;
  for (Rgb& entry : palette) entry = colours[pick(random)];
  return palette;
}

Palette Filled(const Rgb& colour) {
  Palette palette;
  palette.fill(colour);
  return palette;
}

Palette GreyRamp() {
  Palette palette;
  for (std::size_t i = 0; i < kPaletteEntries; ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    palette[i] = Rgb{level, level, level};
  }
  return palette;
}

Palette BlackWithWhiteLast() {
  Palette palette = Filled(Rgb{0, 0, 0});
  palette[255] = Rgb{255, 255, 255};
  return palette;
}

// Random colours, with one pixel in four a copy of a random palette entry
// (entry 255 included, which is never searched) and one in eight either
// white or black.
Bgr MixedPixels(const Palette& palette, std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> kind(0, 7);
  std::uniform_int_distribution<int> entry(0, 255);
  Bgr bgr;
  bgr.reserve(3 * count);
  for (std::size_t i = 0; i < count; ++i) {
    const int k = kind(random);
    if (k < 2) {
      AppendPixel(&bgr, palette[entry(random)]);
    } else if (k == 2) {
      AppendPixel(&bgr, (i & 1) ? Rgb{255, 255, 255} : Rgb{0, 0, 0});
    } else {
      AppendPixel(&bgr, RandomColour(&random));
    }
  }
  return bgr;
}

struct PaletteCase {
  const char* name;  // also the test's name
  Palette palette;
  std::uint32_t seed;
};

std::vector<PaletteCase> PaletteCases() {
  std::mt19937 random(20240601);
  return {
      {"Random", RandomPalette(&random), 1},
      {"AnotherRandom", RandomPalette(&random), 2},
      {"AllEntriesEqual", Filled(Rgb{128, 64, 200}), 3},
      {"EightColoursManyTimesEach", EntriesLike(7, 8, 255), 4},
      {"DarkCornerOnly", EntriesLike(11, 40, 15), 5},
      {"GreyRamp", GreyRamp(), 6},
      {"Entries0To254BlackAnd255White", BlackWithWhiteLast(), 7},
      {"AllWhite", Filled(Rgb{255, 255, 255}), 8},
      {"BuiltIn", BuiltinPalette(), 9},
  };
}

// The tests below run once for each kernel, named after it.
class KernelTest : public testing::TestWithParam<SearchKernel> {
 protected:
  void SetUp() override {
    if (!MachineSupports(GetParam())) {
      GTEST_SKIP() << "the " << SearchKernelName(GetParam())
                   << " kernel cannot run on this processor";
    }
  }
  SearchKernel kernel() const { return GetParam(); }
};

std::string KernelTestName(const testing::TestParamInfo<SearchKernel>& info) {
  return SearchKernelName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelTest,
                         testing::ValuesIn(AllSearchKernels()), KernelTestName);

// Long runs of random colours, searched by cells, against each palette.
TEST_P(KernelTest, MatchesThePlainScanOnRandomColoursAgainstEveryPalette) {
  constexpr std::size_t kPixels = 1 << 18;
  for (const PaletteCase& c : PaletteCases()) {
    SCOPED_TRACE(c.name);
    ExpectKernelMatchesPlainScan(kernel(), c.palette,
                                 MixedPixels(c.palette, kPixels, c.seed));
  }
}

TEST_P(KernelTest, MatchesThePlainScanOnPicturesOfPaletteColours) {
  struct Range {
    int first;
    int last;
  };
  const Palette palette = BuiltinPalette();
  std::mt19937 random(5);
  for (const Range range : {Range{0, 31}, Range{200, 254}, Range{0, 255}}) {
    SCOPED_TRACE("entries " + std::to_string(range.first) + "-" +
                 std::to_string(range.last));
    std::uniform_int_distribution<int> entry(range.first, range.last);
    Bgr bgr;
    for (int i = 0; i < (1 << 17); ++i)
      AppendPixel(&bgr, palette[entry(random)]);
    ExpectKernelMatchesPlainScan(kernel(), palette, bgr);
  }
}

// Every width from 1 to 33, so that a row ends at every place in a batch of
// 16 or 32 pixels, and widths around two, three and four batches.
std::vector<std::size_t> Widths() {
  std::vector<std::size_t> widths;
  for (std::size_t width = 1; width <= 33; ++width) widths.push_back(width);
  for (std::size_t width :
       {47, 48, 49, 63, 64, 65, 95, 96, 97, 127, 128, 129, 200}) {
    widths.push_back(width);
  }
  return widths;
}

TEST_P(KernelTest, MatchesThePlainScanOnRowsOfAnyWidth) {
  for (const PaletteCase& c : PaletteCases()) {
    SCOPED_TRACE(c.name);
    for (std::size_t width : Widths()) {
      SCOPED_TRACE("width " + std::to_string(width));
      ExpectKernelMatchesPlainScan(
          kernel(), c.palette,
          MixedPixels(c.palette, width, c.seed + 100 * width));
    }
  }
}

// Rows whose pixels all match an entry exactly but one: the batch that
// holds it must not stop early, wherever in the batch it is.
TEST_P(KernelTest, OneInexactPixelAnywhereInARowOfExactMatches) {
  const Palette palette = BuiltinPalette();
  std::mt19937 random(9);
  std::uniform_int_distribution<int> entry(0, 31);
  const Rgb inexact{1, 2, 250};  // no entry of the built-in palette
  for (std::size_t width : Widths()) {
    Bgr exact;
    for (std::size_t i = 0; i < width; ++i)
      AppendPixel(&exact, palette[entry(random)]);
    for (std::size_t odd_one : {std::size_t{0}, width / 2, width - 1}) {
      SCOPED_TRACE("width " + std::to_string(width) + ", inexact pixel " +
                   std::to_string(odd_one));
      Bgr bgr = exact;
      bgr[3 * odd_one] = inexact.blue;
      bgr[3 * odd_one + 1] = inexact.green;
      bgr[3 * odd_one + 2] = inexact.red;
      ExpectKernelMatchesPlainScan(kernel(), palette, bgr);
    }
  }
}

// Nearest distances just below, at and just above 255, with ties. Every
// entry is black (distance 600 from the pixel (200, 200, 200)) except entry
// 3, the filler colour (10, 20, 30), and entries 5 and 9.
struct NearCase {
  const char* what;
  Rgb entry5;
  Rgb entry9;
  std::uint8_t expected;
};

TEST_P(KernelTest, DistancesAroundTwoHundredFiftyFiveAreExact) {
  const Rgb pixel{200, 200, 200};
  const Rgb filler{10, 20, 30};
  const NearCase cases[] = {
      {"255 and 255: the lower index", {0, 145, 200}, {200, 0, 145}, 5},
      {"256 then 255", {0, 144, 200}, {200, 0, 145}, 9},
      {"255 then 254", {0, 145, 200}, {200, 1, 145}, 9},
      {"254 and 254: the lower index", {0, 146, 200}, {200, 1, 145}, 5},
      {"254 then 255", {0, 146, 200}, {200, 0, 145}, 5},
  };
  for (const NearCase& c : cases) {
    Palette palette = Filled(Rgb{0, 0, 0});
    palette[3] = filler;
    palette[5] = c.entry5;
    palette[9] = c.entry9;
    for (std::size_t fillers : {0, 31, 63, 64}) {
      SCOPED_TRACE(std::string(c.what) + ", after " + std::to_string(fillers) +
                   " fillers");
      Bgr bgr;
      for (std::size_t i = 0; i < fillers; ++i) AppendPixel(&bgr, filler);
      AppendPixel(&bgr, pixel);
      std::vector<std::uint8_t> expected(fillers, 3);
      expected.push_back(c.expected);
      ExpectKernelGivesAlsoByCells(kernel(), expected, palette, bgr);
    }
  }
}

// Against entries 0-254 all black, a white pixel is at distance 765 from
// every one of them and yields 255; a pixel one step from white yields 0.
TEST_P(KernelTest, WhiteAgainstBlackYields255) {
  const Palette palette = BlackWithWhiteLast();
  for (std::size_t width : {1, 2, 31, 32, 33, 200}) {
    SCOPED_TRACE("width " + std::to_string(width));
    Bgr bgr;
    for (std::size_t i = 0; i + 1 < width; ++i)
      AppendPixel(&bgr, Rgb{255, 255, 255});
    AppendPixel(&bgr, Rgb{255, 254, 255});
    std::vector<std::uint8_t> expected(width - 1, 255);
    expected.push_back(0);
    ExpectKernelGivesAlsoByCells(kernel(), expected, palette, bgr);
  }
}

// A batch in which every pixel is 1 away from one of the first eight
// entries must not stop early after them: each pixel equals a later entry.
TEST_P(KernelTest, NoEarlyStopWhenEveryPixelIsOneAwayButNotExact) {
  Palette palette = Filled(Rgb{255, 255, 255});
  Bgr bgr;
  std::vector<std::uint8_t> expected;
  for (int grey = 0; grey < kEntriesBetweenChecks; ++grey) {
    const auto level = static_cast<std::uint8_t>(30 * grey + 10);
    palette[grey] = Rgb{level, level, level};
    // Four of the six colours 1 away from the grey.
    const Rgb near[] = {{static_cast<std::uint8_t>(level + 1), level, level},
                        {level, static_cast<std::uint8_t>(level + 1), level},
                        {level, level, static_cast<std::uint8_t>(level + 1)},
                        {static_cast<std::uint8_t>(level - 1), level, level}};
    for (const Rgb& colour : near) {
      const auto entry = static_cast<std::uint8_t>(100 + expected.size());
      palette[entry] = colour;
      AppendPixel(&bgr, colour);
      expected.push_back(entry);
    }
  }
  ASSERT_EQ(expected.size(), 32u);
  ExpectKernelGivesAlsoByCells(kernel(), expected, palette, bgr);
}

// A cell where one entry's largest distance to it equals another's
// smallest: at the corner where both are that far, the lower index wins,
// so the nearer-looking entry must not be left out. For the cell of
// colours from (0, 0, 0) to (s, s, s), with s = 31 (a cell) or 15 (a fine
// cell): pixel (s, s, s) is 3s from entry 2, black, whose largest distance
// to the cell is 3s, and 3s from entry 1, (2s, 2s, 2s), whose smallest
// distance to it is 3s. One step off the corner, one or the other is
// nearer.
TEST_P(KernelTest, AnEntryAsFarAsTheBoundStaysACandidate) {
  for (const std::uint8_t s : {31, 15}) {
    SCOPED_TRACE("cell side " + std::to_string(s + 1));
    const auto v = [](int value) { return static_cast<std::uint8_t>(value); };
    Palette palette = Filled(Rgb{255, 255, 255});
    palette[1] = Rgb{v(2 * s), v(2 * s), v(2 * s)};
    palette[2] = Rgb{0, 0, 0};
    Bgr bgr;
    AppendPixel(&bgr, Rgb{s, s, s});
    AppendPixel(&bgr, Rgb{v(s - 1), s, s});  // 3s - 1 from black, 3s + 1 from 1
    AppendPixel(&bgr, Rgb{s, s, v(s + 1)});  // 3s + 1 from black, 3s - 1 from 1
    ExpectKernelGivesAlsoByCells(kernel(), {1, 2, 1}, palette, bgr);
  }
}

// A tie that sits on a cell's bound, or a fine cell's: for the cell of
// colours from (0, 0, 0) to (s, s, s), with s = 31 (a cell) or 15 (a fine
// cell) and c = (s + 1) / 2, entry 1 = (c, c, c) is at most 3c from every
// colour of it, and entry 0 = (0, 0, s + 3c - 1) at least 3c - 1, its
// distance along red and green 0. Pixel (0, 0, s) is s + c = 3c - 1 from
// both: the lower index, 0, must stay a candidate.
TEST_P(KernelTest, ATieOnACellsBoundGoesToTheLowerIndex) {
  for (const int s : {31, 15}) {
    SCOPED_TRACE("cell side " + std::to_string(s + 1));
    const int c = (s + 1) / 2;
    const auto v = [](int value) { return static_cast<std::uint8_t>(value); };
    Palette palette = Filled(Rgb{255, 255, 255});
    palette[0] = Rgb{0, 0, v(s + 3 * c - 1)};
    palette[1] = Rgb{v(c), v(c), v(c)};
    Bgr bgr;
    AppendPixel(&bgr, Rgb{0, 0, v(s)});
    ExpectKernelGivesAlsoByCells(kernel(), {0}, palette, bgr);
  }
}

// The kernels that search long runs by cells.
std::vector<SearchKernel> KernelsSearchingByCells() {
  std::vector<SearchKernel> kernels;
  for (const SearchKernel kernel : AllSearchKernels()) {
    if (!CellRunLengths(kernel).empty()) kernels.push_back(kernel);
  }
  return kernels;
}

class CellKernelTest : public KernelTest {};

INSTANTIATE_TEST_SUITE_P(Kernels, CellKernelTest,
                         testing::ValuesIn(KernelsSearchingByCells()),
                         KernelTestName);

// Runs searched by cells that end at every place in a block or batch of
// the search, after the first pixels that every run starts with.
TEST_P(CellKernelTest, MatchesThePlainScanOnLongRunsOfAnyLength) {
  const Palette palette = BuiltinPalette();
  for (const std::size_t from : CellRunLengths(kernel())) {
    for (std::size_t extra : {0, 1, 2, 31, 32, 33, 63, 64, 65, 127, 128, 129,
                              191, 192, 193}) {
      const std::size_t count = from + 128 + extra;
      SCOPED_TRACE(std::to_string(count) + " pixels");
      ExpectKernelMatchesPlainScan(kernel(), palette,
                                   MixedPixels(palette, count, 40 + extra));
    }
  }
}

// Whether this test program is an x86-64 program (ELF machine 62, stored
// little-endian in bytes 18 and 19), and whether /proc/cpuinfo lists AVX2.
bool RunningX86_64Program() {
  std::FILE* self = std::fopen("/proc/self/exe", "rb");
  if (self == nullptr) return false;
  unsigned char header[20] = {};
  const bool read = std::fread(header, 1, sizeof header, self) == sizeof header;
  std::fclose(self);
  return read && header[18] == 62 && header[19] == 0;
}

bool CpuinfoListsAvx2() {
  std::FILE* cpuinfo = std::fopen("/proc/cpuinfo", "r");
  if (cpuinfo == nullptr) return false;
  bool avx2 = false;
  char line[8192];
  while (std::fgets(line, sizeof line, cpuinfo) != nullptr) {
    if (std::strncmp(line, "flags", 5) == 0) {
      avx2 = std::strstr(line, " avx2") != nullptr;
      break;
    }
  }
  std::fclose(cpuinfo);
  return avx2;
}

TEST(BestSearchKernelTest, IsAvx2WhereTheProcessorHasIt) {
  if (!RunningX86_64Program()) GTEST_SKIP() << "not an x86-64 program";
  if (!CpuinfoListsAvx2()) GTEST_SKIP() << "/proc/cpuinfo lists no AVX2";
  EXPECT_STREQ(SearchKernelName(BestSearchKernel()), "avx2");
}

TEST(BestSearchKernelTest, IsTheWidestKernelTheMachineSupports) {
  for (const SearchKernel kernel : AllSearchKernels()) {
    if (MachineSupports(kernel)) {
      EXPECT_LE(kernel, BestSearchKernel()) << SearchKernelName(kernel);
    }
  }
  EXPECT_TRUE(MachineSupports(BestSearchKernel()));
  EXPECT_TRUE(MachineSupports(SearchKernel::kPlain));
  EXPECT_TRUE(MachineSupports(SearchKernel::kPortable));
}

}  // namespace
