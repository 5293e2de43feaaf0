/*
 * Checks the 256 packed colours by value, by order and for repeats, then checks that
 * BuiltinPalette() unpacks them faithfully. The channel helpers are the tests' own unpacking:
 * Lightness sums them for the ramp test, and the last test compares the palette with them. The
 * tests share only the constant table, so they can run in any order.
 */
#include "pixdex/builtin_palette.h"

#include <gtest/gtest.h>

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

TEST(BuiltinPaletteTest, HoldsTheNamedEntries) {
  const int grey_levels[16] = {0,   15,  31,  47,  63,  75,  91,  107,
                               123, 139, 155, 171, 187, 203, 219, 235};
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t level = static_cast<std::uint32_t>(grey_levels[i]);
    // Shifts bind tighter than |, so level 15 gives 0x0F0F0F.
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
  // Red, Green and Blue mask the top byte away, so stray bits there would go unnoticed by the
  // unpacking test.
  for (std::size_t i = 0; i < kPaletteEntries; ++i) {
    EXPECT_EQ(kBuiltinPaletteTable[i] >> 24, 0u) << "entry " << i;
  }
}

TEST(BuiltinPaletteTest, RampsRunTheirWay) {
  for (int row = 0; row < 15; ++row) {
    // Row 1 rises from entry 16 and row 10 falls to entry 175, both 0x0F0B07 with lightness 33.
    // Row 15 is not a ramp, so the loop leaves it out.
    const bool dark_to_light = row <= 7 || row == 14;
    // Stops one short of the row's end, so that i + 1 never crosses into the next row.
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

TEST(BuiltinPaletteTest, RepeatsNoColourButTheTwoNamedPairs) {
  std::map<std::uint32_t, std::vector<int>> entries_of_colour;
  // Indexes go in ascending, the order the expected lists must have too.
  for (int i = 0; i < 256; ++i) entries_of_colour[kBuiltinPaletteTable[i]].push_back(i);
  std::map<std::uint32_t, std::vector<int>> repeated;
  for (const auto& [colour, entries] : entries_of_colour) {
    if (entries.size() > 1) repeated[colour] = entries;
  }
  // Comparing whole maps fails on a new repeat and also on the loss of either pair.
  const std::map<std::uint32_t, std::vector<int>> expected = {
      {0x000000, {0, 48}}, {0x0F0B07, {16, 175}}};
  EXPECT_EQ(repeated, expected);  // white, too, occurs only at 254
}

TEST(BuiltinPaletteTest, UnpacksRedGreenBlue) {
  const Palette palette = BuiltinPalette();
  // Grey cannot show swapped channels; the unequal ones below can, as 0x0F0B07 must give 15, 11,
  // 7.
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

}  // namespace
