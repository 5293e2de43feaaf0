#include "palettes/builtin_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

int Red(std::uint32_t packed) { return (packed >> 16) & 0xFF; }
int Green(std::uint32_t packed) { return (packed >> 8) & 0xFF; }
int Blue(std::uint32_t packed) { return packed & 0xFF; }

// Lightness as red + green + blue: the nearest-colour search measures
// distance as the sum of the channel differences, so along a ramp that this
// sum orders strictly, every step is also a step in what the search sees.
int Lightness(std::uint32_t packed) {
  return Red(packed) + Green(packed) + Blue(packed);
}

// Largest channel less smallest: how far a colour is from grey.
int Chroma(std::uint32_t packed) {
  return std::max({Red(packed), Green(packed), Blue(packed)}) -
         std::min({Red(packed), Green(packed), Blue(packed)});
}

// The hue angle in degrees, 0 to 360 (red 0, yellow 60, green 120, cyan
// 180, blue 240, magenta 300), of a colour whose chroma is not 0.
double Hue(std::uint32_t packed) {
  const double r = Red(packed), g = Green(packed), b = Blue(packed);
  const double max = std::max({r, g, b});
  const double chroma = max - std::min({r, g, b});
  double sector;
  if (max == r) {
    sector = (g - b) / chroma;
  } else if (max == g) {
    sector = (b - r) / chroma + 2;
  } else {
    sector = (r - g) / chroma + 4;
  }
  return std::fmod(60 * sector + 360, 360);
}

double HueDistance(double a, double b) {
  const double d = std::fabs(a - b);
  return std::min(d, 360 - d);
}

TEST(BuiltinPaletteTest, HoldsTheFixedEntries) {
  const int grey_levels[16] = {0,   15,  31,  47,  63,  75,  91,  107,
                               123, 139, 155, 171, 187, 203, 219, 235};
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t level = static_cast<std::uint32_t>(grey_levels[i]);
    EXPECT_EQ(kBuiltinPaletteTable[i], level << 16 | level << 8 | level)
        << "entry " << i;
  }
  EXPECT_EQ(kBuiltinPaletteTable[16], 0x0F0B07u);
  EXPECT_EQ(kBuiltinPaletteTable[175], 0x0F0B07u);
  EXPECT_EQ(kBuiltinPaletteTable[48], 0x000000u);
  EXPECT_EQ(kBuiltinPaletteTable[208], 0x0000FFu);
  EXPECT_EQ(kBuiltinPaletteTable[251], 0xFF0000u);
  EXPECT_EQ(kBuiltinPaletteTable[254], 0xFFFFFFu);
  EXPECT_EQ(kBuiltinPaletteTable[255], 0x9F5B53u);
}

TEST(BuiltinPaletteTest, UsesOnlyTheLow24Bits) {
  for (std::size_t i = 0; i < kPaletteEntries; ++i) {
    EXPECT_EQ(kBuiltinPaletteTable[i] >> 24, 0u) << "entry " << i;
  }
}

TEST(BuiltinPaletteTest, RampsRunTheirWay) {
  for (int row = 0; row < 15; ++row) {
    const bool dark_to_light = row <= 7 || row == 14;
    for (int i = 16 * row; i < 16 * row + 15; ++i) {
      const int here = Lightness(kBuiltinPaletteTable[i]);
      const int next = Lightness(kBuiltinPaletteTable[i + 1]);
      if (dark_to_light) {
        EXPECT_LT(here, next) << "row " << row << ", entries " << i << " and "
                              << i + 1;
      } else {
        EXPECT_GT(here, next) << "row " << row << ", entries " << i << " and "
                              << i + 1;
      }
    }
  }
}

// One hue a row: the entries of rows 1 to 14 that are not near grey
// (chroma at least 8; below that a byte's rounding moves the hue by more
// than 7 degrees) lie within 20 degrees of hue of one another, and at least
// half of each row's entries are such colours. Saturation and lightness may
// change along the row.
TEST(BuiltinPaletteTest, EachRampKeepsToOneHue) {
  constexpr int kMinChroma = 8;
  constexpr double kHueSpread = 20;
  for (int row = 1; row < 15; ++row) {
    std::vector<int> coloured;
    for (int i = 16 * row; i < 16 * row + 16; ++i) {
      if (Chroma(kBuiltinPaletteTable[i]) >= kMinChroma) coloured.push_back(i);
    }
    EXPECT_GE(coloured.size(), 8u) << "row " << row;
    for (int i : coloured) {
      for (int j : coloured) {
        EXPECT_LE(HueDistance(Hue(kBuiltinPaletteTable[i]),
                              Hue(kBuiltinPaletteTable[j])),
                  kHueSpread)
            << "row " << row << ", entries " << i << " and " << j;
      }
    }
  }
}

TEST(BuiltinPaletteTest, Row15HoldsBrightColours) {
  for (int i = 240; i < 254; ++i) {
    const std::uint32_t c = kBuiltinPaletteTable[i];
    EXPECT_EQ(std::max({Red(c), Green(c), Blue(c)}), 255) << "entry " << i;
  }
}

TEST(BuiltinPaletteTest, RepeatsNoColourButTheTwoNamedPairs) {
  std::map<std::uint32_t, std::vector<int>> entries_of_colour;
  for (int i = 0; i < 256; ++i)
    entries_of_colour[kBuiltinPaletteTable[i]].push_back(i);
  std::map<std::uint32_t, std::vector<int>> repeated;
  for (const auto& [colour, entries] : entries_of_colour) {
    if (entries.size() > 1) repeated[colour] = entries;
  }
  const std::map<std::uint32_t, std::vector<int>> expected = {
      {0x000000, {0, 48}}, {0x0F0B07, {16, 175}}};
  EXPECT_EQ(repeated, expected);  // white, too, occurs only at 254
}

TEST(BuiltinPaletteTest, UnpacksRedGreenBlue) {
  const Palette palette = BuiltinPalette();
  EXPECT_EQ(palette[7], (Rgb{107, 107, 107}));
  EXPECT_EQ(palette[16], (Rgb{15, 11, 7}));
  EXPECT_EQ(palette[208], (Rgb{0, 0, 255}));
  EXPECT_EQ(palette[251], (Rgb{255, 0, 0}));
  EXPECT_EQ(palette[255], (Rgb{159, 91, 83}));
  for (std::size_t i = 0; i < kPaletteEntries; ++i) {
    const std::uint32_t packed = kBuiltinPaletteTable[i];
    EXPECT_EQ(palette[i], (Rgb{static_cast<std::uint8_t>(Red(packed)),
                               static_cast<std::uint8_t>(Green(packed)),
                               static_cast<std::uint8_t>(Blue(packed))}))
        << "entry " << i;
  }
}

// Every LMP made without a palette.lmp depends on all 768 bytes, so a
// changed value must fail a test: the digest is FNV-1a 64 of the palette's
// bytes (red, green, blue of entry 0, then of entry 1, ...), worked out by
// `tools/palette/design-builtin-palette.py digest` from the table's text,
// and written here again whenever that tool designs a new table.
TEST(BuiltinPaletteTest, KeepsEveryByte) {
  std::uint64_t digest = 0xCBF29CE484222325u;
  for (const Rgb& entry : BuiltinPalette()) {
    for (std::uint8_t byte : {entry.red, entry.green, entry.blue}) {
      digest = (digest ^ byte) * 0x100000001B3u;
    }
  }
  EXPECT_EQ(digest, 0x0F1107AD752FB037u);
}

}  // namespace
