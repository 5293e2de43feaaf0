#include "search/search.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "palettes/builtin_palette.h"

namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

Palette Filled(Rgb colour) {
  Palette palette;
  palette.fill(colour);
  return palette;
}

// Entry i is (i, i, i): entry 255 is white.
Palette Greys() {
  Palette palette;
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    palette[i] = Rgb{level, level, level};
  }
  return palette;
}

Palette With(Palette palette,
             std::initializer_list<std::pair<int, Rgb>> entries) {
  for (const auto& [index, colour] : entries) palette[index] = colour;
  return palette;
}

// Black but for a red at 1 and a blue at 2: a search that mixed up red and
// blue would swap them.
Palette RedAndBlue() {
  return With(Filled(kBlack), {{1, Rgb{200, 0, 0}}, {2, Rgb{0, 0, 200}}});
}

struct SearchCase {
  const char* what;
  Palette palette;
  Rgb pixel;
  int expected;
};

std::vector<SearchCase> SearchCases() {
  const Palette equal_pair = With(
      Filled(kBlack), {{10, Rgb{100, 100, 100}}, {20, Rgb{110, 110, 110}}});
  const Palette duplicates = With(
      Filled(kBlack), {{7, Rgb{12, 34, 56}}, {200, Rgb{12, 34, 56}}});
  return {
      {"exact match", Greys(), {37, 37, 37}, 37},
      {"exact match at 0", Greys(), {0, 0, 0}, 0},
      {"exact match at 254", Greys(), {254, 254, 254}, 254},
      // |g - 40| + |g - 41| + |g - 45| is least, 5, at g = 41.
      {"nearest", Greys(), {40, 41, 45}, 41},
      {"red, not blue", RedAndBlue(), {190, 0, 10}, 1},
      {"blue, not red", RedAndBlue(), {10, 0, 190}, 2},
      {"equal distances: the lower index", equal_pair, {105, 105, 105}, 10},
      {"equal distances, values swapped",
       With(equal_pair, {{10, Rgb{110, 110, 110}}, {20, Rgb{100, 100, 100}}}),
       {105, 105, 105},
       10},
      {"a later entry strictly nearer",
       With(equal_pair, {{20, Rgb{104, 105, 105}}}),
       {105, 105, 105},
       20},
      {"duplicates: the lower index", duplicates, {12, 34, 56}, 7},
      {"duplicates, nearest", duplicates, {13, 34, 56}, 7},
      {"every entry 765 away: 255", Filled(kBlack), kWhite, 255},
      {"every entry 765 away, dark pixel: 255", Filled(kWhite), kBlack, 255},
      {"764 away is nearer", Filled(kBlack), {255, 255, 254}, 0},
      // Only entry 255 is white; 254 is 3 away.
      {"entry 255 never examined", Greys(), kWhite, 254},
      // Against greys the distance 150 is least at grey 100.
      {"entry 255 the only exact match",
       With(Greys(), {{255, Rgb{200, 100, 50}}}),
       {200, 100, 50},
       100},
      {"entry 255 the only exact match, the rest 765 away",
       With(Filled(kBlack), {{255, kWhite}}),
       kWhite,
       255},
      {"loaded palette, not the built-in", Filled(kBlack), {107, 107, 107}, 0},
      {"built-in grey", BuiltinPalette(), {107, 107, 107}, 7},
      {"built-in black", BuiltinPalette(), kBlack, 0},
      {"built-in white", BuiltinPalette(), kWhite, 254},
      {"built-in blue", BuiltinPalette(), {0, 0, 255}, 208},
      {"built-in red", BuiltinPalette(), {255, 0, 0}, 251},
  };
}

TEST(FindNearestIndexTest, FindsTheLowestOfTheNearestEntries0To254) {
  for (const SearchCase& c : SearchCases()) {
    EXPECT_EQ(FindNearestIndex(c.palette, c.pixel.red, c.pixel.green,
                               c.pixel.blue),
              c.expected)
        << c.what;
  }
}

TEST(FindNearestIndexTest,
     GivesTheColourOfBuiltinEntry255TheNearestOtherEntry) {
  // (159, 91, 83) is entry 255, which is never examined. The nearest of the
  // others is entry 42, (152, 108, 73), at distance 7 + 17 + 10 = 34; the
  // next nearest, entry 90, (155, 78, 101), lies at 4 + 13 + 18 = 35.
  EXPECT_EQ(FindNearestIndex(BuiltinPalette(), 159, 91, 83), 42);
}

TEST(NearestIndexSearchTest, IndexesEachPixelStoredBlueGreenRed) {
  for (const SearchCase& c : SearchCases()) {
    const std::uint8_t bgr[3] = {c.pixel.blue, c.pixel.green, c.pixel.red};
    std::uint8_t index = 0;
    NearestIndexSearch(c.palette).IndexBgrPixels(bgr, 1, &index);
    EXPECT_EQ(index, c.expected) << c.what;
  }
}

TEST(NearestIndexSearchTest, IndexesARunOfPixelsAndNothingAfterIt) {
  const std::uint8_t bgr[] = {
      10,  0,   190,  // red 190, blue 10: the red entry
      190, 0,   10,   // the blue entry
      0,   0,   0,    // black
      200, 0,   0,    // exactly the blue entry
      0,   200, 0,    // green: 200 from black, 400 from the others
  };
  std::uint8_t indexes[6] = {99, 99, 99, 99, 99, 99};
  const NearestIndexSearch search(RedAndBlue());
  search.IndexBgrPixels(bgr, 5, indexes);
  EXPECT_EQ(std::vector<std::uint8_t>(indexes, indexes + 6),
            (std::vector<std::uint8_t>{1, 2, 0, 2, 0, 99}));

  search.IndexBgrPixels(bgr, 0, indexes);
  EXPECT_EQ(indexes[0], 1);
}

}  // namespace
