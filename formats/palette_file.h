// PaletteFile ("palette.lmp"): 256 colours, 768 bytes, no header.
//
//   offset  size  field
//   3*i     1     red of entry i      (i = 0 .. 255)
//   3*i+1   1     green of entry i
//   3*i+2   1     blue of entry i
//
// The position of an entry is its palette index. Readers take the first 768
// bytes and ignore anything after them; a file shorter than 768 bytes is
// truncated and is refused.
#ifndef FORMATS_PALETTE_FILE_H_
#define FORMATS_PALETTE_FILE_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "formats/palette.h"

constexpr std::size_t kPaletteFileSize = 3 * kPaletteEntries;

// swatchgrab's output, and the palette pixdex and pixdraw look for.
inline constexpr char kPaletteFileName[] = "palette.lmp";

using PaletteFileBytes = std::array<std::uint8_t, kPaletteFileSize>;

Palette DecodePaletteFile(const PaletteFileBytes& bytes);
PaletteFileBytes EncodePaletteFile(const Palette& palette);

#endif  // FORMATS_PALETTE_FILE_H_
