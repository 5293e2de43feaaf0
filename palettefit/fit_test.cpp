#include "palettefit/fit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "palettefit/colour_histogram.h"
#include "search/search.h"

namespace {

// A fixed sequence of pseudo-random numbers (a 32-bit linear congruential
// generator), the same on every machine.
class Numbers {
 public:
  std::uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }

 private:
  std::uint32_t state_ = 12345;
};

ColourHistogram EmptyHistogram() {
  std::optional<ColourHistogram> histogram = ColourHistogram::Allocate();
  EXPECT_TRUE(histogram.has_value());
  return std::move(*histogram);
}

// Pixels of a picture with many colours: a few broad clusters, each a
// spread of shades, in unequal numbers.
ColourHistogram ManyColours() {
  // About 20 000 colours.
  ColourHistogram histogram = EmptyHistogram();
  Numbers numbers;
  const Rgb centres[] = {{200, 40, 30},  {30, 120, 40}, {40, 60, 200},
                         {230, 220, 90}, {90, 90, 90},  {20, 10, 5}};
  for (int i = 0; i < 20000; ++i) {
    const Rgb& centre = centres[(numbers.Next() % 21) % 6];
    const auto shade = [&numbers](std::uint8_t level) {
      const int value = int{level} + int(numbers.Next() % 81) - 40;
      return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255
                                                                   : value);
    };
    histogram.Add(Rgb{shade(centre.red), shade(centre.green),
                      shade(centre.blue)});
  }
  return histogram;
}

// The squared error of the counted pixels indexed by the plain scan that
// defines pixdex's choice, colour by colour.
std::uint64_t PlainScanError(const ColourHistogram& histogram,
                             const Palette& palette) {
  std::uint64_t error = 0;
  histogram.ForEachColour(0, kColourKeys, [&](std::uint32_t key,
                                              std::uint32_t count) {
    const Rgb c = ColourOfKey(key);
    const Rgb& entry =
        palette[FindNearestIndex(palette, c.red, c.green, c.blue)];
    const int r = c.red - entry.red, g = c.green - entry.green,
              b = c.blue - entry.blue;
    error += std::uint64_t{count} * static_cast<std::uint64_t>(r * r + g * g +
                                                                b * b);
  });
  return error;
}

void ExpectFittedEntriesDistinct(const Palette& palette) {
  std::set<std::uint32_t> keys;
  for (std::size_t i = 0; i < kFittedEntries; ++i) {
    keys.insert(ColourKey(palette[i]));
  }
  EXPECT_EQ(keys.size(), kFittedEntries);
  EXPECT_EQ(palette[255], (Rgb{255, 0, 255}));
}

TEST(ColourHistogram, CountsPixelsStoredBlueGreenRed) {
  ColourHistogram histogram = EmptyHistogram();
  const std::uint8_t bgr[] = {1, 2, 3, 1, 2, 3, 3, 2, 1};
  histogram.AddBgrPixels(bgr, 3);
  EXPECT_EQ(histogram.count(0x030201), 2u);
  EXPECT_EQ(histogram.count(0x010203), 1u);
  EXPECT_EQ(histogram.pixels(), 3u);
  // A colour's count stops at the largest 32-bit number; every pixel is
  // still counted.
  histogram.Add(Rgb{3, 2, 1}, 0xFFFFFFFFu);
  EXPECT_EQ(histogram.count(0x030201), 0xFFFFFFFFu);
  EXPECT_EQ(histogram.pixels(), std::uint64_t{3} + 0xFFFFFFFFu);
}

TEST(ColourHistogram, AddsEachPixelsWeight) {
  ColourHistogram histogram = EmptyHistogram();
  const std::uint8_t bgr[] = {1, 2, 3, 1, 2, 3, 3, 2, 1};
  histogram.AddBgrPixels(bgr, 3, 1000);
  histogram.AddBgrPixels(bgr + 6, 1, 7);
  EXPECT_EQ(histogram.count(0x030201), 2000u);
  EXPECT_EQ(histogram.count(0x010203), 1007u);
  EXPECT_EQ(histogram.pixels(), 4u);
  EXPECT_EQ(histogram.weight(), 3007u);
  // The count stops at the largest 32-bit number; the weight goes on.
  histogram.AddBgrPixels(bgr, 1, 0xFFFFFFF0u);
  EXPECT_EQ(histogram.count(0x030201), 0xFFFFFFFFu);
  EXPECT_EQ(histogram.weight(), std::uint64_t{3007} + 0xFFFFFFF0u);
}

TEST(PixelWeight, SharesOutTheSameWeightToEveryPicture) {
  struct Case {
    std::uint64_t pixels, pictures;
    std::uint32_t weight;
  };
  // (2^32 - 1) / pictures / pixels, rounded down, at least 1.
  const Case cases[] = {
      {1, 1, 0xFFFFFFFFu},
      {65536, 1, 65535},        // 4294967295 / 65536 = 65535.99...
      {65536, 2, 32767},        // 2147483647 / 65536 = 32767.99...
      {2025, 120, 17674},       // 35791394 / 2025 = 17674.76...
      {65536, 120, 546},        // 35791394 / 65536 = 546.13...
      {std::uint64_t{1} << 32, 1, 1},
      {std::uint64_t{1} << 40, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixels);
    EXPECT_EQ(PixelWeight(c.pixels, c.pictures), c.weight);
  }
}

TEST(SecondFitWeights, RaisesThePicturesServedBetterThanTheMedian) {
  struct Case {
    const char* what;
    std::vector<std::uint64_t> pixels, errors;
    std::vector<std::uint32_t> weights;
  };
  // Worked by hand: boost floor(sqrt(256 * median error * pixels / (median
  // pixels * error))) from 16 to 256, weight floor(floor((2^32 - 1) / N *
  // boost / highest boost) / pixels).
  const Case cases[] = {
      // Median p2 (1 a pixel); p0 exact: 256; p1 (4 a pixel): sqrt(64) -> 16.
      {"an exact picture", {100, 100, 100}, {0, 400, 100},
       {14316557, 894784, 894784}},
      // Median p1, the lower of two: no picture is served better.
      {"the lower median", {1000, 10}, {1000, 1}, {2147483, 214748364}},
      // Median p1 (4 a pixel); p0 (1 a pixel): sqrt(1024) = 32.
      {"one raised twice", {10, 10, 10}, {10, 40, 1000},
       {143165576, 71582788, 71582788}},
      // Median p1 (100 a pixel); p0 (0.1 a pixel): sqrt(256000) = 505, held
      // to 256.
      {"the most raised", {10, 10, 10}, {1, 1000, 2000},
       {143165576, 8947848, 8947848}},
      {"an exact median", {5, 7}, {0, 0}, {429496729, 306783378}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SecondFitWeights(c.pixels, c.errors), c.weights);
  }
}

TEST(FitPalette, FitsUpTo255ColoursExactly) {
  for (const int colours : {1, 2, 254, 255}) {
    SCOPED_TRACE(colours);
    ColourHistogram histogram = EmptyHistogram();
    Numbers numbers;
    std::set<std::uint32_t> keys;
    while (keys.size() < static_cast<std::size_t>(colours)) {
      keys.insert(numbers.Next() & 0xFFFFFF);
    }
    for (const std::uint32_t key : keys) {
      histogram.Add(ColourOfKey(key), 1 + numbers.Next() % 50);
    }
    const Palette palette = FitPalette(histogram);
    ExpectFittedEntriesDistinct(palette);
    EXPECT_EQ(PlainScanError(histogram, palette), 0u);
    EXPECT_EQ(PixdexSquaredError(histogram, palette), 0u);
  }
}

TEST(FitPalette, LowersTheErrorOfItsStart) {
  ColourHistogram histogram = ManyColours();
  histogram.ListColours();
  const Palette start = StartingPalette(histogram);
  const Palette fitted = FitPalette(histogram);
  ExpectFittedEntriesDistinct(start);
  ExpectFittedEntriesDistinct(fitted);
  const std::uint64_t start_error = PlainScanError(histogram, start);
  const std::uint64_t fitted_error = PlainScanError(histogram, fitted);
  EXPECT_LT(fitted_error, start_error);
  EXPECT_EQ(PixdexSquaredError(histogram, fitted), fitted_error);
}

TEST(FitPalette, GivesTheSameBytesOnAnyNumberOfThreads) {
  // Through the table of counts on one thread, and through the list of the
  // colours counted on several.
  const ColourHistogram table = ManyColours();
  const Palette one = FitPalette(table, 1);
  ColourHistogram listed = ManyColours();
  listed.ListColours();
  EXPECT_EQ(FitPalette(listed, 3), one);
  EXPECT_EQ(FitPalette(listed, 16), one);
}

TEST(OrderForChart, PutsGreysFirstAndEachRowDarkToLight) {
  Palette palette{};
  // Colours down the entries: reds bright to dark, then greys light to
  // dark, then blues.
  for (std::size_t i = 0; i < kFittedEntries; ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    palette[i] = i < 100   ? Rgb{static_cast<std::uint8_t>(255 - i), 0, 0}
                 : i < 200 ? Rgb{static_cast<std::uint8_t>(255 - level),
                                 static_cast<std::uint8_t>(255 - level),
                                 static_cast<std::uint8_t>(255 - level)}
                           : Rgb{0, 0, level};
  }
  palette[255] = Rgb{1, 2, 3};
  const Palette ordered = OrderForChart(palette);
  // Greys 56 to 155 first, darkest first; then the reds 156 to 255, then
  // the blues 200 to 254, each row of 16 by luma.
  for (std::size_t i = 0; i < 96; ++i) {
    const auto level = static_cast<std::uint8_t>(56 + i);
    EXPECT_EQ(ordered[i], (Rgb{level, level, level})) << i;
  }
  EXPECT_EQ(ordered[255], (Rgb{1, 2, 3}));
  std::multiset<std::uint32_t> before, after;
  for (std::size_t i = 0; i < kFittedEntries; ++i) {
    before.insert(ColourKey(palette[i]));
    after.insert(ColourKey(ordered[i]));
  }
  EXPECT_EQ(before, after);
}

}  // namespace
