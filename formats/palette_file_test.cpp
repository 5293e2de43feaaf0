#include "formats/palette_file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace {

// A palette file of zeros but for four entries, each at bytes 3i, 3i + 1
// and 3i + 2 (red, green, blue) of its index i, counted by hand.
PaletteFileBytes FourEntriesFile() {
  PaletteFileBytes bytes{};
  const std::uint8_t entry_0[] = {0x01, 0x02, 0x03};    // bytes 0 to 2
  const std::uint8_t entry_1[] = {0x04, 0x05, 0x06};    // bytes 3 to 5
  const std::uint8_t entry_128[] = {0x80, 0x7F, 0x7E};  // bytes 384 to 386
  const std::uint8_t entry_255[] = {0xFD, 0xFE, 0xFF};  // bytes 765 to 767
  for (int k = 0; k < 3; ++k) {
    bytes[0 + k] = entry_0[k];
    bytes[3 + k] = entry_1[k];
    bytes[384 + k] = entry_128[k];
    bytes[765 + k] = entry_255[k];
  }
  return bytes;
}

Palette FourEntriesPalette() {
  Palette palette{};
  palette[0] = Rgb{0x01, 0x02, 0x03};
  palette[1] = Rgb{0x04, 0x05, 0x06};
  palette[128] = Rgb{0x80, 0x7F, 0x7E};
  palette[255] = Rgb{0xFD, 0xFE, 0xFF};
  return palette;
}

TEST(PaletteFileTest, EntryIIsRedGreenBlueAtBytes3ITo3IPlus2) {
  EXPECT_EQ(DecodePaletteFile(FourEntriesFile()), FourEntriesPalette());
  EXPECT_EQ(EncodePaletteFile(FourEntriesPalette()), FourEntriesFile());
}

TEST(PaletteFileTest, EncodingADecodedFileGivesBackEveryByte) {
  // Byte k is (7 k + 3) mod 256: no two neighbouring bytes are alike, so an
  // entry lost, moved or with its channels swapped shows.
  PaletteFileBytes bytes{};
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    bytes[k] = static_cast<std::uint8_t>(7 * k + 3);
  }
  EXPECT_EQ(EncodePaletteFile(DecodePaletteFile(bytes)), bytes);
}

}  // namespace
