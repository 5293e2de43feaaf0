/*
 * Chooses the palette for a run: when the file cannot be opened, the built-in entries stand in,
 * but one that opens and then cannot be read in full yields nothing rather than the fallback.
 */
#include "console/active_palette.h"

#include <cstdio>

#include "console/console.h"
#include "files/input_file.h"
#include "formats/palette_file.h"
#include "palettes/builtin_palette.h"

std::optional<ActivePalette> LoadActivePalette() {
  std::printf("Looking for %s...  ", kPaletteFileName);
  std::optional<InputFile> file = InputFile::Open(kPaletteFileName);
  if (!file) {
    std::printf("[FAIL]\n[WARNING] Couldn't find %s! Using builtin palette.\n",
                kPaletteFileName);
    return ActivePalette{BuiltinPalette(), false};
  }
  std::printf("[FOUND]\n");
  std::printf("Reading palette contents...\n");
  // Marked as loaded beforehand; a failed read discards the whole object.
  ActivePalette palette{Palette{}, true};
  if (!ReadPaletteFileReporting(*file, kPaletteFileName, &palette.entries)) {
    return std::nullopt;
  }
  return palette;
}
