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
#include "search/search.h"

namespace {

// Pixels are read and counted this many at a time, so that a picture of
// any size takes no more memory than this.
constexpr std::uint64_t kPixelsPerRead = std::uint64_t{1} << 20;

// A picture as its first reading found it.
struct Picture {
  const char* path;
  TgaHeader header;
  std::uint64_t pixels() const {
    return std::uint64_t{header.width} * header.height;
  }
};

// Hands the pixels of the open `picture` to `take(bgr, count)`, in reads of
// kPixelsPerRead, in the order they are stored (only the colours count, not
// where they are); false when a read falls short.
template <typename Take>
bool ReadPixels(InputFile& input, const Picture& picture, ByteBuffer& buffer,
                Take&& take) {
  const std::uint64_t offset = TgaPixelBlockOffset(picture.header);
  const std::uint64_t pixels = picture.pixels();
  for (std::uint64_t done = 0; done < pixels; done += kPixelsPerRead) {
    const std::uint64_t count = std::min(kPixelsPerRead, pixels - done);
    if (!input.ReadAt(offset + done * kTgaBytesPerPixel, buffer.data(),
                      count * kTgaBytesPerPixel)) {
      return false;
    }
    take(buffer.data(), static_cast<std::size_t>(count));
  }
  input.Close();
  return true;
}

// Opens, checks and reads one picture of `pictures` into the histogram,
// with pixdex's lines and messages; every picture weighs the same.
bool CountPicture(const char* path, std::uint64_t pictures, ByteBuffer& buffer,
                  ColourHistogram& histogram, std::vector<Picture>& read) {
  std::optional<InputFile> input = OpenInput(path);
  if (!input) return false;
  Picture picture{path, {}};
  if (!ReadTgaHeaderChecked(*input, path, &picture.header)) return false;
  std::printf("Texture resolution: %d x %d\n", picture.header.width,
              picture.header.height);
  if (!CheckTgaHoldsPixelBlock(*input, path, picture.header)) return false;
  PrintReadingTgaPixels();
  const std::uint32_t weight = PixelWeight(picture.pixels(), pictures);
  if (!ReadPixels(*input, picture, buffer,
                  [&](const std::uint8_t* bgr, std::size_t count) {
                    histogram.AddBgrPixels(bgr, count, weight);
                  })) {
    PrintTruncated(path);
    return false;
  }
  read.push_back(picture);
  return true;
}

// Reads a picture read before once more, without a line, and hands its
// pixels to `take`; "[ERROR] <path> changed during the run!" when it no
// longer holds the picture it held.
template <typename Take>
bool ReadAgain(const Picture& picture, ByteBuffer& buffer, Take&& take) {
  std::optional<InputFile> input = InputFile::Open(picture.path);
  TgaHeaderBytes bytes{};
  bool same = input && input->ReadAt(0, bytes.data(), bytes.size());
  if (same) {
    const TgaHeader header = DecodeTgaHeader(bytes);
    same = header.image_type == picture.header.image_type &&
           header.pixel_depth == picture.header.pixel_depth &&
           header.width == picture.header.width &&
           header.height == picture.header.height &&
           TgaPixelBlockOffset(header) == TgaPixelBlockOffset(picture.header);
  }
  if (!same || !ReadPixels(*input, picture, buffer, take)) {
    std::printf("[ERROR] %s changed during the run!\n", picture.path);
    return false;
  }
  return true;
}

// Each picture's squared error over its pixels and channels, indexed
// through `palette` as pixdex indexes it.
bool MeasurePictures(const std::vector<Picture>& pictures, ByteBuffer& buffer,
                     const Palette& palette,
                     std::vector<std::uint64_t>* errors) {
  const NearestIndexSearch search(palette);
  std::vector<std::uint8_t> indexes(kPixelsPerRead);
  errors->clear();
  for (const Picture& picture : pictures) {
    std::uint64_t error = 0;
    const auto measure = [&](const std::uint8_t* bgr, std::size_t count) {
      search.IndexBgrPixels(bgr, count, indexes.data(), picture.pixels());
      for (std::size_t i = 0; i < count; ++i, bgr += 3) {
        error += SquaredDistance(palette[indexes[i]],
                                 Rgb{bgr[2], bgr[1], bgr[0]});
      }
    };
    if (!ReadAgain(picture, buffer, measure)) return false;
    errors->push_back(error);
  }
  return true;
}

// The fit in two: a palette for the pictures each weighing the same, then
// the pictures' errors through it give their weights for the palette
// fitted again (SecondFitWeights); `errors` are then each picture's squared
// error through the palette kept.
bool FitTwice(const std::vector<Picture>& pictures, ByteBuffer& buffer,
              ColourHistogram& histogram, Palette* palette,
              std::vector<std::uint64_t>* errors) {
  const Palette first = FitPalette(histogram);
  if (!MeasurePictures(pictures, buffer, first, errors)) return false;
  std::vector<std::uint64_t> pixels;
  for (const Picture& picture : pictures) pixels.push_back(picture.pixels());
  const std::vector<std::uint32_t> weights = SecondFitWeights(pixels, *errors);
  *palette = first;
  bool same = true;
  for (std::size_t p = 0; p < pictures.size(); ++p) {
    same = same && weights[p] == PixelWeight(pixels[p], pictures.size());
  }
  if (same) return true;
  histogram.Clear();
  for (std::size_t p = 0; p < pictures.size(); ++p) {
    if (!ReadAgain(pictures[p], buffer,
                   [&](const std::uint8_t* bgr, std::size_t count) {
                     histogram.AddBgrPixels(bgr, count, weights[p]);
                   })) {
      return false;
    }
  }
  histogram.ListColours();
  *palette = FitPalette(histogram);
  return MeasurePictures(pictures, buffer, *palette, errors);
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
  std::vector<Picture> pictures;
  for (const char* path : inputs) {
    if (!CountPicture(path, inputs.size(), *buffer, *histogram, pictures)) {
      return 1;
    }
  }

  const std::uint64_t colours = histogram->ListColours();
  std::printf("Fitting 255 colours to %" PRIu64 " pixels of %" PRIu64
              " colours... \n",
              histogram->pixels(), colours);
  // The pictures' errors through the palette are measured before anything
  // is written, so that a picture that changes now leaves every file as it
  // was.
  Palette palette{};
  std::vector<std::uint64_t> errors;
  if (!FitTwice(pictures, *buffer, *histogram, &palette, &errors)) return 1;
  const PaletteFileBytes bytes = EncodePaletteFile(palette);
  if (!SaveOutput(kPaletteFileName, bytes.data(), bytes.size(), inputs)) {
    return 1;
  }

  // The mean over the pictures of each one's mean squared error.
  double mean = 0;
  for (std::size_t p = 0; p < pictures.size(); ++p) {
    mean += MeanSquaredError(errors[p], pictures[p].pixels());
  }
  mean /= static_cast<double>(pictures.size());
  if (mean == 0) {
    std::printf("Fit: exact, every pixel keeps its colour.\n");
  } else {
    std::printf("Fit: PSNR %.2f dB, mean squared error %.3f per channel.\n",
                PeakSignalToNoiseOf(mean), mean);
  }
  return 0;
}
