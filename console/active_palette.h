// The palette that a run of pixdex matches against and that pixdraw draws
// with: "palette.lmp" from the current directory when it can be read, else
// the built-in palette.
#ifndef CONSOLE_ACTIVE_PALETTE_H_
#define CONSOLE_ACTIVE_PALETTE_H_

#include <optional>

#include "formats/palette.h"
#include "formats/palette_file.h"

struct ActivePalette {
  Palette entries;
  bool loaded;  // true when the entries come from "palette.lmp"

  // The palette file that was read, which an output may not replace; null
  // for the built-in palette.
  const char* path() const { return loaded ? kPaletteFileName : nullptr; }
};

// "Looking for palette.lmp...  ", then "[FOUND]" and the file read, or
// "[FAIL]" with a warning and the built-in palette. Nothing when the file is
// there but too short to be a palette: the run ends.
std::optional<ActivePalette> LoadActivePalette();

#endif  // CONSOLE_ACTIVE_PALETTE_H_
