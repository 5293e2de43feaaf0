// How much of the pictures each of the 2^24 colours covers, every picture
// weighing the same in all, whatever its size: the whole of what the fit
// needs to know about them, held in a fixed 64 MiB however many pictures
// and pixels there are.
#ifndef PALETTEFIT_COLOUR_HISTOGRAM_H_
#define PALETTEFIT_COLOUR_HISTOGRAM_H_

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "formats/palette.h"

// A colour as a number: red in bits 16 to 23, green in 8 to 15, blue in 0 to
// 7.
constexpr std::uint32_t kColourKeys = std::uint32_t{1} << 24;

constexpr std::uint32_t ColourKey(const Rgb& colour) {
  return (std::uint32_t{colour.red} << 16) |
         (std::uint32_t{colour.green} << 8) | colour.blue;
}

constexpr Rgb ColourOfKey(std::uint32_t key) {
  return Rgb{static_cast<std::uint8_t>(key >> 16),
             static_cast<std::uint8_t>(key >> 8),
             static_cast<std::uint8_t>(key)};
}

// The weight of each pixel of one of `pictures` pictures that has `pixels`
// pixels: (2^32 - 1) / pictures shared out among its pixels, rounded down,
// at least 1. Every picture then weighs the same to within one part in the
// weight, and the weights of all the pictures add up to less than 2^32, so
// that no colour's count is capped, unless a picture has more than
// (2^32 - 1) / pictures pixels (those weigh 1 a pixel, more than the others).
std::uint32_t PixelWeight(std::uint64_t pixels, std::uint64_t pictures);

class ColourHistogram {
 public:
  // An empty histogram; nothing when its table cannot be had. The table's
  // pages are taken from the system as colours first land in them.
  static std::optional<ColourHistogram> Allocate();

  // Counts `count` pixels stored blue, green, red, 3 bytes each, adding
  // `weight` to each one's colour. A colour's count stops at 2^32 - 1: the
  // weight of one colour in the fit is capped there, and pixels() and
  // weight() still count every pixel.
  void AddBgrPixels(const std::uint8_t* bgr, std::size_t count,
                    std::uint32_t weight = 1);

  // Counts one pixel of weight 1 of `colour` `times` times over.
  void Add(const Rgb& colour, std::uint32_t times = 1);

  std::uint32_t count(std::uint32_t key) const { return counts_.get()[key]; }

  // Calls `visit(key, count)` for every colour counted from `first` to
  // `end - 1`, in the order of their keys; blocks of kBlockKeys colours
  // that hold none are passed over without a look at their counts.
  template <typename Visit>
  void ForEachColour(std::uint32_t first, std::uint32_t end,
                     Visit&& visit) const {
    const std::uint32_t* counts = counts_.get();
    if (listed_) {
      auto at = std::lower_bound(keys_.begin(), keys_.end(), first);
      for (; at != keys_.end() && *at < end; ++at) visit(*at, counts[*at]);
      return;
    }
    for (std::uint32_t key = first; key < end;) {
      if (!used_[key / kBlockKeys]) {
        key = (key / kBlockKeys + 1) * kBlockKeys;
        continue;
      }
      const std::uint32_t block_end =
          std::min(end, (key / kBlockKeys + 1) * kBlockKeys);
      for (; key < block_end; ++key) {
        if (counts[key] != 0) visit(key, counts[key]);
      }
    }
  }

  // Empties the histogram, as new.
  void Clear();

  // Every pixel counted.
  std::uint64_t pixels() const { return pixels_; }

  // The weights of every pixel counted, added up: what the fit's squared
  // error is a sum over.
  std::uint64_t weight() const { return weight_; }

  // Lists the colours counted so far, when there are at most kMostListed of
  // them, so that ForEachColour goes through the list and not the table;
  // the next pixel counted drops the list. The number of colours counted.
  std::uint64_t ListColours();

  // How many colours ForEachColour may visit at the most: those listed, or
  // every colour.
  std::uint64_t most_colours() const {
    return listed_ ? keys_.size() : kColourKeys;
  }

  // At most 2^22 colours are listed: 16 MiB beside the table.
  static constexpr std::size_t kMostListed = std::size_t{1} << 22;

 private:
  struct Free {
    void operator()(std::uint32_t* table) const { std::free(table); }
  };
  static constexpr std::uint32_t kBlockKeys = 1024;

  explicit ColourHistogram(std::uint32_t* table)
      : counts_(table), used_(kColourKeys / kBlockKeys) {}

  std::unique_ptr<std::uint32_t, Free> counts_;
  std::vector<std::uint8_t> used_;  // 1 for each block of keys that holds a colour
  std::vector<std::uint32_t> keys_;  // the colours listed, in order
  bool listed_ = false;
  std::uint64_t pixels_ = 0;
  std::uint64_t weight_ = 0;
};

#endif  // PALETTEFIT_COLOUR_HISTOGRAM_H_
