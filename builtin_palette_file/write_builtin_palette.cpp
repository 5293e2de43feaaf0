// Build tool: writes the built-in palette as a palette file (768 bytes, red,
// green, blue per entry), so that users can draw it with swatchdraw and
// start their own palette from it.
//
//   write_builtin_palette OUTPUT
#include <cstdio>

#include "files/output_file.h"
#include "formats/palette_file.h"
#include "palettes/builtin_palette.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_builtin_palette OUTPUT\n");
    return 1;
  }
  const PaletteFileBytes bytes = EncodePaletteFile(BuiltinPalette());
  if (!WriteFileIntoPlace(argv[1], bytes.data(), bytes.size())) {
    std::fprintf(stderr, "write_builtin_palette: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
