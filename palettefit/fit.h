// Fitting a palette to pictures for pixdex: entries 0 to 254 chosen so that
// the pictures, as pixdex indexes them with the palette (each pixel to the
// nearest of entries 0 to 254 by the sum of absolute channel differences,
// the lowest index among equals), come out as close to the originals as
// the fit can bring them, by the squared error summed over every pixel and
// channel, each pixel's weighed by its count in the histogram (for pictures,
// PixelWeight: every picture counts the same, so that this is the mean of
// the pictures' own squared errors). Entry 255, which pixdex never chooses,
// holds kUnusedEntryColour.
//
// Every step works in integers, and the threads' shares are added up as
// integers, so that the palette is the same to the byte on any number of
// threads and any processor.
#ifndef PALETTEFIT_FIT_H_
#define PALETTEFIT_FIT_H_

#include <cstdint>
#include <vector>

#include "formats/palette.h"
#include "palettefit/colour_histogram.h"

// The squared error of pictures summed over their pixels and channels,
// which can exceed 64 bits for pictures of billions of pixels.
__extension__ typedef unsigned __int128 SquaredError;

// Entries that pixdex may choose: 0 to 254.
constexpr std::size_t kFittedEntries = 255;

// Entry 255: magenta, a colour that stands out in the chart as the one entry
// that no picture uses.
constexpr Rgb kUnusedEntryColour{255, 0, 255};

// The squared error of the counted pixels, each replaced by the entry that
// pixdex chooses for it in `palette`. `threads` 0: one for each processor
// this process may run on.
SquaredError PixdexSquaredError(const ColourHistogram& histogram,
                                const Palette& palette, unsigned threads = 0);

// The palette the rounds of the fit start from: the colours split into
// boxes, each time splitting the box whose split lowers the squared error
// the most (on a grid of 32 levels a channel), each entry the mean of its
// box, in chart order. Fewer boxes than entries are made up with greys.
Palette StartingPalette(const ColourHistogram& histogram);

// The fitted palette, entries 0 to 254 all different and in chart order.
// When the pictures hold at most 255 colours, those colours are entries and
// every pixel is matched exactly.
Palette FitPalette(const ColourHistogram& histogram, unsigned threads = 0);

// The pictures' squared errors through the first fit decide their weights
// in the second. A picture that the first fit serves better than the median
// picture, by mean squared error per pixel, has its weight raised by the
// square root of the ratio of the median's error to its own, at most 16
// times: a step from the mean of the pictures' squared errors towards the
// mean of their PSNR (the mean of the logarithms of their errors), which
// leaves the pictures served worse than the median as they were against one
// another. `pixels[p]` and `errors[p]` are picture p's pixels and squared
// error (over its pixels and channels); the weight of each pixel of each
// picture, so that all add up to less than 2^32 as PixelWeight's do. In
// integers: the boost in sixteenths is floor(sqrt(256 * median error *
// pixels / (median pixels * error))), from 16 to 256 (256 for an exact
// picture; 16 for all when the median picture is exact), the median the
// lower one of the pictures sorted by error per pixel; each pixel of
// picture p weighs floor(floor((2^32 - 1) / N * boost[p] / highest boost) /
// pixels[p]), at least 1.
constexpr std::uint32_t kMostBoostSixteenths = 256;
std::vector<std::uint32_t> SecondFitWeights(
    const std::vector<std::uint64_t>& pixels,
    const std::vector<std::uint64_t>& errors);

// Entries 0 to 254 reordered so that swatchdraw's chart of 16 rows of 16
// reads well: greys first, then the colours by hue, each row dark to light.
// Entry 255 stays where it is.
Palette OrderForChart(const Palette& palette);

// The squared distance between two colours, over their three channels.
inline std::uint64_t SquaredDistance(const Rgb& a, const Rgb& b) {
  const int red = int{a.red} - int{b.red};
  const int green = int{a.green} - int{b.green};
  const int blue = int{a.blue} - int{b.blue};
  return static_cast<std::uint64_t>(red * red + green * green + blue * blue);
}

// Peak signal-to-noise ratio in dB of a mean squared error per channel,
// against the peak 255.
double PeakSignalToNoiseOf(double mean_squared_error);

// Peak signal-to-noise ratio in dB of a squared error over `pixels` pixels
// (or pixels' weights) of three channels, against the peak 255; infinite
// for no error.
double PeakSignalToNoise(SquaredError error, std::uint64_t pixels);

// The mean squared error per channel of a pixel.
double MeanSquaredError(SquaredError error, std::uint64_t pixels);

#endif  // PALETTEFIT_FIT_H_
