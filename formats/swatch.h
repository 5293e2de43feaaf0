// The swatch: a 16 x 16, 24-bit TGA picture whose pixels, read left to right
// and top to bottom, are the 256 entries of a palette. swatchgrab reads one
// into a palette; swatchdraw draws a palette as one.
#ifndef FORMATS_SWATCH_H_
#define FORMATS_SWATCH_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "formats/palette.h"
#include "formats/tga.h"

constexpr std::uint16_t kSwatchSide = 16;
constexpr std::size_t kSwatchPixelBlockSize =
    kTgaBytesPerPixel * kSwatchSide * kSwatchSide;
constexpr std::size_t kSwatchTgaSize = kTgaHeaderSize + kSwatchPixelBlockSize;

using SwatchPixelBlock = std::array<std::uint8_t, kSwatchPixelBlockSize>;
using SwatchTga = std::array<std::uint8_t, kSwatchTgaSize>;

// Entry 16 * y + c from column c of row y from the top, in the descriptor's
// order (a swatch is 16 x 16 whatever the header says); reorders `pixels`.
Palette PaletteFromSwatch(const TgaHeader& header, SwatchPixelBlock& pixels);

// The whole TGA file of a palette's swatch: header 00 00 02 00 00 00 00 00
// 00 00 00 00 10 00 10 00 18 00, then 16 rows, bottom row first. 786 bytes.
SwatchTga DrawSwatchTga(const Palette& palette);

#endif  // FORMATS_SWATCH_H_
