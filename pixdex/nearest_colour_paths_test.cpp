// Every batch search this machine can run, held against the plain scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pixdex/builtin_palette.h"
#include "pixdex/nearest_colour.h"

namespace {

using Bgr = std::vector<std::uint8_t>;  // pixels stored blue, green, red

// Bytes after the last index that a search must leave alone.
constexpr std::size_t kGuardBytes = 80;
constexpr std::uint8_t kGuard = 0xA5;

std::vector<SearchPath> BatchPaths() {
  std::vector<SearchPath> paths;
  for (SearchPath path :
       {SearchPath::kPortable, SearchPath::kAvx2, SearchPath::kAvx512}) {
    if (MachineSupports(path)) paths.push_back(path);
  }
  return paths;
}

std::vector<std::uint8_t> PlainScan(const Palette& palette, const Bgr& bgr) {
  std::vector<std::uint8_t> indexes;
  for (std::size_t i = 0; i + 2 < bgr.size(); i += 3) {
    indexes.push_back(
        FindNearestIndex(palette, bgr[i + 2], bgr[i + 1], bgr[i]));
  }
  return indexes;
}

// Indexes `bgr` in one call along `path`; the pixels are copied into a
// buffer of their exact size, so that reading past them is caught by an
// address sanitizer.
std::vector<std::uint8_t> IndexAlong(SearchPath path, const Palette& palette,
                                     const Bgr& bgr) {
  const NearestIndexSearch search(palette, path);
  EXPECT_EQ(search.path(), path);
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

// Every batch path gives `expected`, index for index.
void ExpectEveryPathGives(const std::vector<std::uint8_t>& expected,
                          const Palette& palette, const Bgr& bgr) {
  for (SearchPath path : BatchPaths()) {
    SCOPED_TRACE(SearchPathName(path));
    const std::vector<std::uint8_t> indexes = IndexAlong(path, palette, bgr);
    ASSERT_EQ(indexes.size(), expected.size());
    for (std::size_t i = 0; i < indexes.size(); ++i) {
      ASSERT_EQ(int{indexes[i]}, int{expected[i]}) << Describe(bgr, i);
    }
  }
}

void ExpectEveryPathMatchesPlainScan(const Palette& palette, const Bgr& bgr) {
  ExpectEveryPathGives(PlainScan(palette, bgr), palette, bgr);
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

class NearestIndexPathsOnPaletteTest
    : public testing::TestWithParam<PaletteCase> {};

TEST_P(NearestIndexPathsOnPaletteTest, MatchesThePlainScanOnRandomColours) {
  constexpr std::size_t kPixels = 1 << 18;
  const PaletteCase& c = GetParam();
  ExpectEveryPathMatchesPlainScan(c.palette,
                                  MixedPixels(c.palette, kPixels, c.seed));
}

INSTANTIATE_TEST_SUITE_P(Palettes, NearestIndexPathsOnPaletteTest,
                         testing::ValuesIn(PaletteCases()),
                         [](const testing::TestParamInfo<PaletteCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(NearestIndexPathsTest,
     EveryPathMatchesThePlainScanOnPicturesOfPaletteColours) {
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
    ExpectEveryPathMatchesPlainScan(palette, bgr);
  }
}

// Widths around the batch sizes: 16 and 32 pixels for the portable and
// 256-bit searches, 64 for the 512-bit one.
constexpr std::size_t kWidths[] = {1,  2,  15, 16, 17, 31,  32,  33,  63,
                                   64, 65, 95, 96, 97, 127, 128, 129, 200};

TEST(NearestIndexPathsTest, EveryPathMatchesThePlainScanOnRowsOfAnyWidth) {
  for (const PaletteCase& c : PaletteCases()) {
    SCOPED_TRACE(c.name);
    for (std::size_t width : kWidths) {
      SCOPED_TRACE("width " + std::to_string(width));
      ExpectEveryPathMatchesPlainScan(
          c.palette, MixedPixels(c.palette, width, c.seed + 100 * width));
    }
  }
}

// Rows whose pixels all match an entry exactly but one: the batch that
// holds it must not stop early, wherever in the batch it is.
TEST(NearestIndexPathsTest, OneInexactPixelAnywhereInARowOfExactMatches) {
  const Palette palette = BuiltinPalette();
  std::mt19937 random(9);
  std::uniform_int_distribution<int> entry(0, 31);
  const Rgb inexact{1, 2, 250};  // no entry of the built-in palette
  for (std::size_t width : kWidths) {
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
      ExpectEveryPathMatchesPlainScan(palette, bgr);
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

TEST(NearestIndexPathsTest, DistancesAroundTwoHundredFiftyFiveAreExact) {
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
      ExpectEveryPathGives(expected, palette, bgr);
    }
  }
}

// Against entries 0-254 all black, a white pixel is at distance 765 from
// every one of them and yields 255; a pixel one step from white yields 0.
TEST(NearestIndexPathsTest, WhiteAgainstBlackYields255) {
  const Palette palette = BlackWithWhiteLast();
  for (std::size_t width : kWidths) {
    SCOPED_TRACE("width " + std::to_string(width));
    Bgr bgr;
    for (std::size_t i = 0; i + 1 < width; ++i)
      AppendPixel(&bgr, Rgb{255, 255, 255});
    AppendPixel(&bgr, Rgb{255, 254, 255});
    std::vector<std::uint8_t> expected(width - 1, 255);
    expected.push_back(0);
    ExpectEveryPathGives(expected, palette, bgr);
  }
}

}  // namespace
