#include "palettefit/fit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "platform/processors.h"
#include "search/search.h"

namespace {

// The table of counts is worked through in slices of 2^16 colours (one red
// level each), shared out among the threads as they come free.
constexpr std::uint32_t kSliceKeys = std::uint32_t{1} << 16;
constexpr std::uint32_t kSlices = kColourKeys / kSliceKeys;

// Rounds of assignment and update at the most, and how many rounds in a
// row may gain nothing before the fit stops.
constexpr int kMostRounds = 200;
constexpr int kRoundsWithoutGain = 2;

// Each thread gets at least this many colours to index: fewer would not pay
// for starting it.
constexpr std::uint64_t kColoursPerThread = std::uint64_t{1} << 15;

unsigned ThreadsFor(unsigned threads, const ColourHistogram& histogram) {
  const std::uint64_t paying =
      1 + histogram.most_colours() / kColoursPerThread;
  if (paying == 1) return 1;
  if (threads == 0) threads = UsableProcessorCount();
  return static_cast<unsigned>(std::max<std::uint64_t>(
      1, std::min<std::uint64_t>({threads, kSlices, paying})));
}

// Runs `work(thread)` on `threads` threads, the calling thread among them;
// a thread that cannot be started leaves its share to the others, as every
// thread takes slices until none is left.
void RunOnThreads(unsigned threads, const std::function<void(unsigned)>& work) {
  std::vector<std::thread> workers;
  for (unsigned t = 1; t < threads; ++t) {
    try {
      workers.emplace_back(work, t);
    } catch (...) {
      break;
    }
  }
  work(0);
  for (std::thread& worker : workers) worker.join();
}

// A colour whose pixels are far from their entry: the candidates to take an
// entry that has lost its pixels.
struct Candidate {
  std::uint64_t error;  // the colour's count times its squared distance
  std::uint32_t key;
};

// Larger errors first, then lower keys: a total order, so that the
// candidates chosen do not depend on which thread found them.
bool BetterCandidate(const Candidate& a, const Candidate& b) {
  return a.error != b.error ? a.error > b.error : a.key < b.key;
}

struct EntrySums {
  std::uint64_t pixels = 0;
  std::uint64_t red = 0;
  std::uint64_t green = 0;
  std::uint64_t blue = 0;
};

// What one palette does to the counted pixels.
struct Evaluation {
  std::array<EntrySums, kPaletteEntries> entries{};
  SquaredError error = 0;
  std::vector<Candidate> worst;  // the most wanted, best first
};

// Indexes every counted colour with `palette` as pixdex would, and adds up
// each entry's pixels and the error; keeps the `wanted` worst colours.
Evaluation Evaluate(const ColourHistogram& histogram, const Palette& palette,
                    unsigned threads, std::size_t wanted) {
  threads = ThreadsFor(threads, histogram);
  const NearestIndexSearch search(palette);
  std::vector<Evaluation> shares(threads);
  std::atomic<std::uint32_t> next_slice{0};
  const auto work = [&](unsigned thread) {
    Evaluation& share = shares[thread];
    std::vector<std::uint8_t> bgr(3 * kSliceKeys);
    std::vector<std::uint32_t> keys(kSliceKeys);
    std::vector<std::uint32_t> counts(kSliceKeys);
    std::vector<std::uint8_t> indexes(kSliceKeys);
    for (;;) {
      const std::uint32_t slice = next_slice.fetch_add(1);
      if (slice >= kSlices) break;
      std::size_t found = 0;
      histogram.ForEachColour(
          slice * kSliceKeys, (slice + 1) * kSliceKeys,
          [&](std::uint32_t key, std::uint32_t count) {
            const Rgb colour = ColourOfKey(key);
            bgr[3 * found] = colour.blue;
            bgr[3 * found + 1] = colour.green;
            bgr[3 * found + 2] = colour.red;
            keys[found] = key;
            counts[found++] = count;
          });
      if (found == 0) continue;
      search.IndexBgrPixels(bgr.data(), found, indexes.data());
      for (std::size_t i = 0; i < found; ++i) {
        const std::uint32_t key = keys[i];
        const std::uint64_t count = counts[i];
        const Rgb colour = ColourOfKey(key);
        EntrySums& entry = share.entries[indexes[i]];
        entry.pixels += count;
        entry.red += count * colour.red;
        entry.green += count * colour.green;
        entry.blue += count * colour.blue;
        const std::uint64_t error =
            count * SquaredDistance(colour, palette[indexes[i]]);
        share.error += error;
        if (wanted == 0 || error == 0) continue;
        const Candidate candidate{error, key};
        if (share.worst.size() < wanted) {
          share.worst.push_back(candidate);
          std::push_heap(share.worst.begin(), share.worst.end(),
                         BetterCandidate);
        } else if (BetterCandidate(candidate, share.worst.front())) {
          std::pop_heap(share.worst.begin(), share.worst.end(),
                        BetterCandidate);
          share.worst.back() = candidate;
          std::push_heap(share.worst.begin(), share.worst.end(),
                         BetterCandidate);
        }
      }
    }
  };
  RunOnThreads(threads, work);

  Evaluation total;
  for (const Evaluation& share : shares) {
    for (std::size_t i = 0; i < kPaletteEntries; ++i) {
      total.entries[i].pixels += share.entries[i].pixels;
      total.entries[i].red += share.entries[i].red;
      total.entries[i].green += share.entries[i].green;
      total.entries[i].blue += share.entries[i].blue;
    }
    total.error += share.error;
    total.worst.insert(total.worst.end(), share.worst.begin(),
                       share.worst.end());
  }
  std::sort(total.worst.begin(), total.worst.end(), BetterCandidate);
  if (total.worst.size() > wanted) total.worst.resize(wanted);
  return total;
}

// The distinct colours counted, at most `most` of them; more than `most`
// when there are more.
std::vector<Rgb> DistinctColours(const ColourHistogram& histogram,
                                 std::size_t most) {
  std::vector<Rgb> colours;
  histogram.ForEachColour(0, kColourKeys,
                          [&](std::uint32_t key, std::uint32_t) {
                            if (colours.size() <= most) {
                              colours.push_back(ColourOfKey(key));
                            }
                          });
  return colours;
}

// Fills the entries that `taken` marks free with greys that no entry
// holds, spread over the whole range (0, 128, 64, 192, 32, ...).
void FillWithGreys(Palette* palette, std::array<bool, kFittedEntries>* taken) {
  std::size_t next = 0;
  for (unsigned step = 0; step < 256; ++step) {
    unsigned level = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (step & (1u << bit)) level |= 0x80u >> bit;
    }
    const std::uint8_t v = static_cast<std::uint8_t>(level);
    const Rgb grey{v, v, v};
    bool held = false;
    for (std::size_t i = 0; i < kFittedEntries; ++i) {
      if ((*taken)[i] && (*palette)[i] == grey) held = true;
    }
    if (held) continue;
    while (next < kFittedEntries && (*taken)[next]) ++next;
    if (next == kFittedEntries) return;
    (*palette)[next] = grey;
    (*taken)[next] = true;
  }
}

bool HoldsColour(const Palette& palette,
                 const std::array<bool, kFittedEntries>& taken,
                 const Rgb& colour) {
  for (std::size_t i = 0; i < kFittedEntries; ++i) {
    if (taken[i] && palette[i] == colour) return true;
  }
  return false;
}

std::uint8_t RoundedMean(std::uint64_t sum, std::uint64_t count) {
  return static_cast<std::uint8_t>((sum + count / 2) / count);
}

// One update: each entry moved to the colour, to the nearest level, that
// its pixels' squared error is least for (their rounded mean, channel by
// channel). An entry left without pixels, or landing on the colour of an
// entry before it, takes the worst colour of `evaluation` that no entry
// holds; greys when those run out.
Palette Update(const Palette& palette, const Evaluation& evaluation) {
  Palette updated = palette;
  std::array<bool, kFittedEntries> taken{};
  for (std::size_t i = 0; i < kFittedEntries; ++i) {
    const EntrySums& sums = evaluation.entries[i];
    if (sums.pixels == 0) continue;
    const Rgb mean{RoundedMean(sums.red, sums.pixels),
                   RoundedMean(sums.green, sums.pixels),
                   RoundedMean(sums.blue, sums.pixels)};
    if (HoldsColour(updated, taken, mean)) continue;
    updated[i] = mean;
    taken[i] = true;
  }
  std::size_t candidate = 0;
  for (std::size_t i = 0; i < kFittedEntries; ++i) {
    if (taken[i]) continue;
    while (candidate < evaluation.worst.size()) {
      const Rgb colour = ColourOfKey(evaluation.worst[candidate++].key);
      if (HoldsColour(updated, taken, colour)) continue;
      updated[i] = colour;
      taken[i] = true;
      break;
    }
  }
  FillWithGreys(&updated, &taken);
  return updated;
}

// Rounds of assignment and update from `start` until kRoundsWithoutGain
// rounds in a row gain nothing; the best palette seen. The entries keep
// their places: an update moves each entry's colour, not its index.
Palette Refine(const ColourHistogram& histogram, const Palette& start,
               unsigned threads) {
  Palette current = start;
  Evaluation evaluation = Evaluate(histogram, current, threads, kFittedEntries);
  Palette best = current;
  SquaredError best_error = evaluation.error;
  int without_gain = 0;
  for (int round = 0; round < kMostRounds && best_error > 0; ++round) {
    current = Update(current, evaluation);
    evaluation = Evaluate(histogram, current, threads, kFittedEntries);
    if (evaluation.error < best_error) {
      best = current;
      best_error = evaluation.error;
      without_gain = 0;
    } else if (++without_gain == kRoundsWithoutGain) {
      break;
    }
  }
  return best;
}

// The starting split, on a grid of 32 levels a channel: for each grid
// cell the moments of its pixels, summed up to it from the origin along
// all three axes, so that any box's moments come from eight corners.
// Doubles here are sums of integers far below 2^53 or, for the squares and
// the pixels of pictures beyond 2^53 pixels, the same operations in the same
// order on every machine.
constexpr int kSide = 33;  // grid levels 1 to 32, 0 the empty border

struct Moments {
  std::vector<double> pixels, red, green, blue, squares;
  Moments()
      : pixels(kSide * kSide * kSide),
        red(pixels.size()),
        green(pixels.size()),
        blue(pixels.size()),
        squares(pixels.size()) {}
};

constexpr int At(int r, int g, int b) { return (r * kSide + g) * kSide + b; }

struct Box {
  int r0, r1, g0, g1, b0, b1;  // lower bounds exclusive, upper inclusive
};

double Volume(const Box& c, const std::vector<double>& m) {
  return m[At(c.r1, c.g1, c.b1)] - m[At(c.r1, c.g1, c.b0)] -
         m[At(c.r1, c.g0, c.b1)] + m[At(c.r1, c.g0, c.b0)] -
         m[At(c.r0, c.g1, c.b1)] + m[At(c.r0, c.g1, c.b0)] +
         m[At(c.r0, c.g0, c.b1)] - m[At(c.r0, c.g0, c.b0)];
}

// The moments of the part of `c` below grid level `level` on `axis` (0
// red, 1 green, 2 blue) and above its lower bound.
double Below(const Box& c, int axis, int level, const std::vector<double>& m) {
  Box part = c;
  if (axis == 0) part.r1 = level;
  if (axis == 1) part.g1 = level;
  if (axis == 2) part.b1 = level;
  return Volume(part, m);
}

double SquaredErrorOf(const Box& c, const Moments& m) {
  const double pixels = Volume(c, m.pixels);
  if (pixels == 0) return 0;
  const double red = Volume(c, m.red);
  const double green = Volume(c, m.green);
  const double blue = Volume(c, m.blue);
  return Volume(c, m.squares) -
         (red * red + green * green + blue * blue) / pixels;
}

// Splits `box` where the two halves' squared error is least; false when it
// holds one grid cell or all its pixels in one plane of each axis.
bool Split(Box* box, Box* other, const Moments& m) {
  const double pixels = Volume(*box, m.pixels);
  const double red = Volume(*box, m.red);
  const double green = Volume(*box, m.green);
  const double blue = Volume(*box, m.blue);
  double best = -1;
  int best_axis = -1;
  int best_level = 0;
  for (int axis = 0; axis < 3; ++axis) {
    const int low = axis == 0 ? box->r0 : axis == 1 ? box->g0 : box->b0;
    const int high = axis == 0 ? box->r1 : axis == 1 ? box->g1 : box->b1;
    for (int level = low + 1; level < high; ++level) {
      const double p = Below(*box, axis, level, m.pixels);
      if (p == 0 || p == pixels) continue;
      const double r = Below(*box, axis, level, m.red);
      const double g = Below(*box, axis, level, m.green);
      const double b = Below(*box, axis, level, m.blue);
      // The halves' sums of squares over their pixels: the larger, the
      // smaller their squared error.
      const double gain = (r * r + g * g + b * b) / p +
                          ((red - r) * (red - r) + (green - g) * (green - g) +
                           (blue - b) * (blue - b)) /
                              (pixels - p);
      if (gain > best) {
        best = gain;
        best_axis = axis;
        best_level = level;
      }
    }
  }
  if (best_axis < 0) return false;
  *other = *box;
  if (best_axis == 0) box->r1 = other->r0 = best_level;
  if (best_axis == 1) box->g1 = other->g0 = best_level;
  if (best_axis == 2) box->b1 = other->b0 = best_level;
  return true;
}

Moments GridMoments(const ColourHistogram& histogram) {
  Moments m;
  histogram.ForEachColour(0, kColourKeys, [&m](std::uint32_t key,
                                                std::uint32_t count) {
    const Rgb c = ColourOfKey(key);
    const int at = At((c.red >> 3) + 1, (c.green >> 3) + 1, (c.blue >> 3) + 1);
    const double w = count;
    m.pixels[at] += w;
    m.red[at] += w * c.red;
    m.green[at] += w * c.green;
    m.blue[at] += w * c.blue;
    m.squares[at] += w * static_cast<double>(SquaredDistance(c, Rgb{0, 0, 0}));
  });
  for (std::vector<double>* v :
       {&m.pixels, &m.red, &m.green, &m.blue, &m.squares}) {
    std::vector<double>& t = *v;
    // One pass along each axis.
    for (int r = 1; r < kSide; ++r) {
      for (int g = 1; g < kSide; ++g) {
        for (int b = 1; b < kSide; ++b) {
          t[At(r, g, b)] += t[At(r, g, b - 1)];
        }
      }
    }
    for (int r = 1; r < kSide; ++r) {
      for (int g = 1; g < kSide; ++g) {
        for (int b = 1; b < kSide; ++b) {
          t[At(r, g, b)] += t[At(r, g - 1, b)];
        }
      }
    }
    for (int r = 1; r < kSide; ++r) {
      for (int g = 1; g < kSide; ++g) {
        for (int b = 1; b < kSide; ++b) {
          t[At(r, g, b)] += t[At(r - 1, g, b)];
        }
      }
    }
  }
  return m;
}

Rgb MeanOf(const Box& c, const Moments& m) {
  const double pixels = Volume(c, m.pixels);
  const auto channel = [pixels](double sum) {
    return static_cast<std::uint8_t>(
        std::min(255.0, std::floor(sum / pixels + 0.5)));
  };
  return Rgb{channel(Volume(c, m.red)), channel(Volume(c, m.green)),
             channel(Volume(c, m.blue))};
}

// Chart order's keys, in integers: a grey has little difference between its
// largest and smallest channel.
constexpr int kGreyChroma = 24;

int Luma(const Rgb& c) { return 299 * c.red + 587 * c.green + 114 * c.blue; }

// Hue from 0 to 1535 (six sextants of 256), red at 0.
int Hue(const Rgb& c) {
  const int r = c.red, g = c.green, b = c.blue;
  const int high = std::max({r, g, b});
  const int low = std::min({r, g, b});
  const int chroma = high - low;
  if (chroma == 0) return 0;
  int hue;
  if (high == r) {
    hue = (g - b) * 256 / chroma;
    if (hue < 0) hue += 1536;
  } else if (high == g) {
    hue = 512 + (b - r) * 256 / chroma;
  } else {
    hue = 1024 + (r - g) * 256 / chroma;
  }
  return hue;
}

bool IsGrey(const Rgb& c) {
  return std::max({c.red, c.green, c.blue}) -
             std::min({c.red, c.green, c.blue}) <
         kGreyChroma;
}

}  // namespace

SquaredError PixdexSquaredError(const ColourHistogram& histogram,
                                const Palette& palette, unsigned threads) {
  return Evaluate(histogram, palette, threads, 0).error;
}

Palette OrderForChart(const Palette& palette) {
  std::array<std::uint8_t, kFittedEntries> order{};
  for (std::size_t i = 0; i < kFittedEntries; ++i) {
    order[i] = static_cast<std::uint8_t>(i);
  }
  const auto key = [&palette](std::uint8_t i) {
    const Rgb& c = palette[i];
    return std::array<int, 4>{IsGrey(c) ? 0 : 1, IsGrey(c) ? 0 : Hue(c),
                              Luma(c), static_cast<int>(ColourKey(c))};
  };
  std::sort(order.begin(), order.end(),
            [&](std::uint8_t a, std::uint8_t b) { return key(a) < key(b); });
  // Rows of 16, each dark to light.
  for (std::size_t row = 0; row < kFittedEntries; row += 16) {
    const auto end = order.begin() + std::min(row + 16, kFittedEntries);
    std::sort(order.begin() + row, end, [&](std::uint8_t a, std::uint8_t b) {
      return std::make_pair(Luma(palette[a]), ColourKey(palette[a])) <
             std::make_pair(Luma(palette[b]), ColourKey(palette[b]));
    });
  }
  Palette ordered = palette;
  for (std::size_t i = 0; i < kFittedEntries; ++i) {
    ordered[i] = palette[order[i]];
  }
  return ordered;
}

Palette StartingPalette(const ColourHistogram& histogram) {
  const Moments moments = GridMoments(histogram);
  std::vector<Box> boxes{Box{0, kSide - 1, 0, kSide - 1, 0, kSide - 1}};
  std::vector<double> errors{SquaredErrorOf(boxes[0], moments)};
  while (boxes.size() < kFittedEntries) {
    const std::size_t worst = static_cast<std::size_t>(
        std::max_element(errors.begin(), errors.end()) - errors.begin());
    if (errors[worst] <= 0) break;
    Box other{};
    if (!Split(&boxes[worst], &other, moments)) {
      errors[worst] = 0;
      continue;
    }
    boxes.push_back(other);
    errors[worst] = SquaredErrorOf(boxes[worst], moments);
    errors.push_back(SquaredErrorOf(other, moments));
  }
  Palette palette{};
  std::array<bool, kFittedEntries> taken{};
  std::size_t next = 0;
  for (const Box& box : boxes) {
    if (Volume(box, moments.pixels) == 0) continue;
    const Rgb mean = MeanOf(box, moments);
    if (HoldsColour(palette, taken, mean)) continue;
    palette[next] = mean;
    taken[next++] = true;
  }
  FillWithGreys(&palette, &taken);
  palette[kFittedEntries] = kUnusedEntryColour;
  return OrderForChart(palette);
}

Palette FitPalette(const ColourHistogram& histogram, unsigned threads) {
  const std::vector<Rgb> colours = DistinctColours(histogram, kFittedEntries);
  if (colours.size() <= kFittedEntries) {
    Palette palette{};
    std::array<bool, kFittedEntries> taken{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
      palette[i] = colours[i];
      taken[i] = true;
    }
    FillWithGreys(&palette, &taken);
    palette[kFittedEntries] = kUnusedEntryColour;
    return OrderForChart(palette);
  }
  const Palette fitted =
      Refine(histogram, StartingPalette(histogram), threads);
  // Ordering can change which of two entries at one distance wins a pixel,
  // so the ordered palette is refined once more, its order kept.
  return Refine(histogram, OrderForChart(fitted), threads);
}

double PeakSignalToNoise(SquaredError error, std::uint64_t pixels) {
  if (error == 0 || pixels == 0) return std::numeric_limits<double>::infinity();
  return PeakSignalToNoiseOf(MeanSquaredError(error, pixels));
}

double PeakSignalToNoiseOf(double mean_squared_error) {
  return 10.0 * std::log10(255.0 * 255.0 / mean_squared_error);
}

double MeanSquaredError(SquaredError error, std::uint64_t pixels) {
  if (pixels == 0) return 0;
  return static_cast<double>(error) / (3.0 * static_cast<double>(pixels));
}

namespace {

std::uint64_t SquareRoot(SquaredError value) {
  // The largest root whose square is at most `value`, by bisection.
  std::uint64_t low = 0, high = std::uint64_t{1} << 63;
  while (low < high) {
    const std::uint64_t middle = low + (high - low + 1) / 2;
    if (SquaredError{middle} * middle <= value) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

}  // namespace

std::vector<std::uint32_t> SecondFitWeights(
    const std::vector<std::uint64_t>& pixels,
    const std::vector<std::uint64_t>& errors) {
  const std::size_t pictures = pixels.size();
  std::vector<std::size_t> order(pictures);
  for (std::size_t p = 0; p < pictures; ++p) order[p] = p;
  // By error per pixel, compared as cross products; ties by place.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const SquaredError left = SquaredError{errors[a]} * pixels[b];
    const SquaredError right = SquaredError{errors[b]} * pixels[a];
    return left != right ? left < right : a < b;
  });
  std::vector<std::uint64_t> boost(pictures, 16);
  if (pictures > 0) {
    const std::size_t median = order[(pictures - 1) / 2];
    for (std::size_t p = 0; p < pictures && errors[median] > 0; ++p) {
      if (pixels[p] == 0) continue;
      if (errors[p] == 0) {
        boost[p] = kMostBoostSixteenths;
        continue;
      }
      const SquaredError ratio =
          SquaredError{256} * errors[median] * pixels[p] /
          (SquaredError{pixels[median]} * errors[p]);
      boost[p] = std::min<std::uint64_t>(
          kMostBoostSixteenths, std::max<std::uint64_t>(16, SquareRoot(ratio)));
    }
  }
  const std::uint64_t highest =
      pictures == 0 ? 16 : *std::max_element(boost.begin(), boost.end());
  const std::uint64_t share =
      pictures == 0 ? 0 : std::numeric_limits<std::uint32_t>::max() / pictures;
  std::vector<std::uint32_t> weights(pictures, 1);
  for (std::size_t p = 0; p < pictures; ++p) {
    if (pixels[p] == 0) continue;
    const std::uint64_t weight = share * boost[p] / highest / pixels[p];
    weights[p] = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, weight));
  }
  return weights;
}
