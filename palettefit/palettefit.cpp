#include "palettefit/palettefit.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <vector>

#include "console/console.h"
#include "files/byte_buffer.h"
#include "formats/palette_file.h"
#include "formats/tga.h"
#include "palettefit/colour_histogram.h"
#include "palettefit/fit.h"

namespace {

// Pixels are read and counted this many at a time, so that a picture of
// any size takes no more memory than this.
constexpr std::uint64_t kPixelsPerRead = std::uint64_t{1} << 20;

// Opens, checks and reads one picture of `pictures` into the histogram,
// with pixdex's lines and messages; every picture weighs the same.
bool CountPicture(const char* path, std::uint64_t pictures, ByteBuffer& buffer,
                  ColourHistogram& histogram) {
  std::optional<InputFile> input = OpenInput(path);
  if (!input) return false;
  TgaHeader header;
  if (!ReadTgaHeaderChecked(*input, path, &header)) return false;
  std::printf("Texture resolution: %d x %d\n", header.width, header.height);
  if (!CheckTgaHoldsPixelBlock(*input, path, header)) return false;
  PrintReadingTgaPixels();
  // Only the colours count, not where they are: the rows are read in the
  // order they are stored.
  const std::uint64_t offset = TgaPixelBlockOffset(header);
  const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
  const std::uint32_t weight = PixelWeight(pixels, pictures);
  for (std::uint64_t done = 0; done < pixels; done += kPixelsPerRead) {
    const std::uint64_t count = std::min(kPixelsPerRead, pixels - done);
    if (!input->ReadAt(offset + done * kTgaBytesPerPixel, buffer.data(),
                       count * kTgaBytesPerPixel)) {
      PrintTruncated(path);
      return false;
    }
    histogram.AddBgrPixels(buffer.data(), static_cast<std::size_t>(count),
                           weight);
  }
  input->Close();
  return true;
}

}  // namespace

int RunPalettefit(int argc, char** argv) {
  PrintBanner("PALETTEFIT", "1.0");
  if (!CheckInputArgument(argc, "TGA",
                          "Usage: palettefit picture.tga [picture.tga ...]\n\n")) {
    return 1;
  }
  std::optional<ColourHistogram> histogram = ColourHistogram::Allocate();
  std::optional<ByteBuffer> buffer =
      ByteBuffer::Allocate(kPixelsPerRead * kTgaBytesPerPixel);
  if (!histogram || !buffer) {
    PrintOutOfMemory();
    return 1;
  }
  std::vector<const char*> inputs(argv + 1, argv + argc);
  for (const char* path : inputs) {
    if (!CountPicture(path, inputs.size(), *buffer, *histogram)) return 1;
  }

  const std::uint64_t colours = histogram->ListColours();
  std::printf("Fitting 255 colours to %" PRIu64 " pixels of %" PRIu64
              " colours... \n",
              histogram->pixels(), colours);
  const Palette palette = FitPalette(*histogram);
  const PaletteFileBytes bytes = EncodePaletteFile(palette);
  if (!SaveOutput(kPaletteFileName, bytes.data(), bytes.size(), inputs)) {
    return 1;
  }

  const SquaredError error = PixdexSquaredError(*histogram, palette);
  if (error == 0) {
    std::printf("Fit: exact, every pixel keeps its colour.\n");
  } else {
    std::printf("Fit: PSNR %.2f dB, mean squared error %.3f per channel.\n",
                PeakSignalToNoise(error, histogram->weight()),
                MeanSquaredError(error, histogram->weight()));
  }
  return 0;
}
