#include "pixdraw/pixdraw.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "console/active_palette.h"
#include "console/console.h"
#include "files/byte_buffer.h"
#include "formats/lmp_picture.h"
#include "formats/tga.h"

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

  std::optional<ByteBuffer> indexes = AllocateOrReport(LmpPixelCount(header));
  if (!indexes) return 1;
  if (!ReadLmpPixelsReporting(*input, input_path, header, indexes->data())) {
    return 1;
  }

  const std::optional<ActivePalette> palette = LoadActivePalette();
  if (!palette) return 1;

  const TgaHeader tga =
      WrittenTopRowFirstTgaHeader(static_cast<std::uint16_t>(header.width),
                                  static_cast<std::uint16_t>(header.height));
  std::optional<ByteBuffer> picture = AllocateOrReport(TgaFileSize(tga));
  if (!picture) return 1;
  std::printf("Drawing indexes as BGR... \n");
  DrawIndexedTga(tga, indexes->data(), palette->entries, picture->data());

  const std::string output_path = TgaOutputPath(input_path);
  if (!SaveOutput(output_path.c_str(), picture->data(), picture->size(),
                  {input_path, palette->path()})) {
    return 1;
  }
  return 0;
}
