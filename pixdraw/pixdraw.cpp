#include "pixdraw/pixdraw.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "console/active_palette.h"
#include "console/console.h"
#include "files/output_file.h"
#include "formats/lmp_picture.h"
#include "pixdraw/tga_strips.h"

namespace {

// The output goes beside the input under the input's whole name and ".tga",
// so it never replaces the picture that the LMP was made from.
std::string TgaOutputPath(const char* input_path) {
  return std::string(input_path) + ".tga";
}

}  // namespace

int RunPixdraw(int argc, char** argv) {
  PrintBanner("PIXDRAW", "1.0");
  if (!CheckInputArgument(argc, "LMP", "Usage: pixdraw input.lmp\n\n")) {
    return 1;
  }
  const char* input_path = argv[1];

  std::optional<InputFile> input = OpenInput(input_path);
  if (!input) return 1;
  LmpHeader header;
  if (!ReadLmpHeaderReporting(*input, input_path, &header)) return 1;
  std::printf("Picture resolution: %lu x %lu\n",
              static_cast<unsigned long>(header.width),
              static_cast<unsigned long>(header.height));
  if (!CheckLmpIsNoLongerThanPicture(*input, input_path, header)) return 1;
  if (!CheckLmpFitsTga(input_path, header)) return 1;
  if (!CheckLmpHoldsPixels(*input, input_path, header)) return 1;

  // The indexes are read, drawn and written a strip of rows at a time.
  std::optional<TgaStrips> strips = TgaStrips::Allocate(header);
  if (!strips) {
    PrintOutOfMemory();
    return 1;
  }
  PrintReadingLmpPixels();

  const std::optional<ActivePalette> palette = LoadActivePalette();
  if (!palette) return 1;
  std::printf("Drawing indexes as BGR... \n");

  const std::string output_path = TgaOutputPath(input_path);
  std::optional<OutputFile> output =
      CreateOutput(output_path.c_str(), {input_path, palette->path()});
  if (!output) return 1;
  if (!strips->WriteTga(*input, palette->entries, *output)) {
    PrintTruncated(input_path);
    return 1;
  }
  if (!CommitOutput(*output, output_path.c_str())) return 1;
  return 0;
}
