// The palette that pixdex matches against, and pixdraw draws with, when
// there is no "palette.lmp".
#ifndef PALETTES_BUILTIN_PALETTE_H_
#define PALETTES_BUILTIN_PALETTE_H_

#include <array>
#include <cstdint>

#include "formats/palette.h"

// The 256 colours, each packed as 0x00RRGGBB.
extern const std::array<std::uint32_t, kPaletteEntries> kBuiltinPaletteTable;

// The same 256 colours, unpacked.
Palette BuiltinPalette();

#endif  // PALETTES_BUILTIN_PALETTE_H_
