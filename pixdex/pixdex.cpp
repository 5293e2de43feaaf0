/*
 * Runs one conversion from the command line to the finished file as a chain of steps, each ending
 * the run with status 1 if it fails. The checked header sizes the strips, the palette makes the
 * search, and both meet in WriteLmp with the open files. The output is created only once the
 * input, the memory and the palette are in hand.
 */
#include "pixdex/pixdex.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "console/active_palette.h"
#include "console/console.h"
#include "files/output_file.h"
#include "formats/tga.h"
#include "pixdex/lmp_output_path.h"
#include "pixdex/strips.h"
#include "search/search.h"

namespace {

// Room for one character and a four-character extension: "a.tga" passes, ".tga" does not.
constexpr std::size_t kShortestInputPath = 5;

}  // namespace

int RunPixdex(int argc, char** argv, const PixdexLimits& limits) {
  PrintBanner("PIXDEX", "1.0");
  if (!CheckInputArgument(argc, "TGA", "Usage: pixdex input.tga\n\n")) {
    return 1;
  }
  const char* input_path = argv[1];
  if (std::strlen(input_path) < kShortestInputPath) {
    std::printf("[ERROR] Input file name is too short.\n\n");
    return 1;
  }

  std::optional<InputFile> input = OpenInput(input_path);
  if (!input) return 1;
  TgaHeader header;
  if (!ReadTgaHeaderChecked(*input, input_path, &header)) return 1;
  std::printf("Texture resolution: %d x %d\n", header.width, header.height);
  if (!CheckTgaHoldsPixelBlock(*input, input_path, header)) return 1;

  // The pixel rows are read, indexed and written a strip at a time, on
  // every thread that indexes them.
  std::optional<PictureStrips> strips =
      PictureStrips::Allocate(header, kStripPixels, limits.threads);
  if (!strips) {
    PrintOutOfMemory();
    return 1;
  }
  PrintReadingTgaPixels();

  const std::optional<ActivePalette> palette = LoadActivePalette();
  if (!palette) return 1;
  const NearestIndexSearch search =
      limits.kernel ? NearestIndexSearch(palette->entries, *limits.kernel)
                    : NearestIndexSearch(palette->entries);

  const std::string output_path = LmpOutputPath(input_path);
  std::optional<OutputFile> output =
      CreateOutput(output_path.c_str(), {input_path, palette->path()});
  if (!output) return 1;
  // False means that a strip could not be read. A failed write still returns true and is left for
  // CommitOutput to report.
  if (!strips->WriteLmp(*input, search, *output)) {
    PrintTruncated(input_path);
    return 1;
  }
  if (!CommitOutput(*output, output_path.c_str())) return 1;
  return 0;
}
