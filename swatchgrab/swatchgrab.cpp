/*
 * Checks a TGA's header and size, reads its pixels, and saves them as a palette file. The first
 * step that fails ends the run with 1, before any output is saved.
 */
#include "swatchgrab/swatchgrab.h"

#include <cstdio>
#include <optional>

#include "console/console.h"
#include "formats/palette_file.h"
#include "formats/swatch.h"
#include "formats/tga.h"

int RunSwatchgrab(int argc, char** argv) {
  PrintBanner("SWATCHGRAB", "1.0");
  if (!CheckInputArgument(argc, "TGA", "Usage: swatchgrab input.tga")) {
    return 1;
  }
  const char* input_path = argv[1];

  std::optional<InputFile> input = OpenInput(input_path);
  if (!input) return 1;
  TgaHeader header;
  if (!ReadTgaHeaderChecked(*input, input_path, &header)) return 1;
  // The pixel read below gets a bare pointer without a size, so both sides must be known to be 16
  // first.
  if (header.width != kSwatchSide) {
    std::printf("[ERROR] %s width is not 16!\n", input_path);
    return 1;
  }
  if (header.height != kSwatchSide) {
    std::printf("[ERROR] %s height is not 16!\n", input_path);
    return 1;
  }
  if (!CheckTgaHoldsPixelBlock(*input, input_path, header)) return 1;

  SwatchPixelBlock pixels{};
  if (!ReadTgaPixelBlockReporting(*input, input_path, header, pixels.data())) {
    return 1;
  }

  std::printf("Flipping buffer and sorting BGR > RGB... \n");
  const PaletteFileBytes palette =
      EncodePaletteFile(PaletteFromSwatch(header, pixels));

  // The palette is complete in memory by now, so a bad input never gets this far.
  if (!SaveOutput(kPaletteFileName, palette.data(), palette.size(),
                  {input_path})) {
    return 1;
  }
  return 0;
}
