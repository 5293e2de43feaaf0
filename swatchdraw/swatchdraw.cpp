/*
 * Reads a palette, draws it as a complete TGA in memory and saves that in one step. Any step that
 * fails ends the run with 1.
 */
#include "swatchdraw/swatchdraw.h"

#include <cstdio>
#include <optional>

#include "console/console.h"
#include "formats/swatch.h"

namespace {

constexpr char kOutputPath[] = "output.tga";

}  // namespace

int RunSwatchdraw(int argc, char** argv) {
  PrintBanner("SWATCHDRAW", "1.1");
  if (!CheckInputArgument(argc, "LMP", "Usage: swatchdraw input.lmp")) {
    return 1;
  }
  // Read only after the argument check has passed.
  const char* input_path = argv[1];

  std::optional<InputFile> input = OpenInput(input_path);
  if (!input) return 1;
  std::printf("\nReading palette buffer...\n");
  Palette palette{};
  if (!ReadPaletteFileReporting(*input, input_path, &palette)) return 1;

  // Only transcript so far: no output is written before SaveOutput.
  std::printf("Writing the header...\n");
  std::printf("Flipping buffer and sorting RGB > BGR... \n");
  const SwatchTga swatch = DrawSwatchTga(palette);

  if (!SaveOutput(kOutputPath, swatch.data(), swatch.size(), {input_path})) {
    return 1;
  }
  std::printf("Done. Palette conversion complete.\n");
  return 0;
}
