// The palette pixdex matches against and pixdraw draws with: "palette.lmp"
// from the current directory when it is there, else the built-in palette.
#ifndef CONSOLE_ACTIVE_PALETTE_H_
#define CONSOLE_ACTIVE_PALETTE_H_

#include <optional>

#include "formats/palette.h"
#include "formats/palette_file.h"

struct ActivePalette {
  Palette entries;
  bool loaded;  // true when the entries come from "palette.lmp"

  // The file read, which no output may replace; null for the built-in one.
  const char* path() const { return loaded ? kPaletteFileName : nullptr; }
};

// "Looking for palette.lmp...  ", then "[FOUND]" and the file read, or
// "[FAIL]", a warning and the built-in palette; nothing for a short file.
std::optional<ActivePalette> LoadActivePalette();

#endif  // CONSOLE_ACTIVE_PALETTE_H_
