// How many pixels of the pictures have each of the 2^24 colours: the whole
// of what the fit needs to know about them, held in a fixed 64 MiB however
// many pictures and pixels there are.
#ifndef PALETTEFIT_COLOUR_HISTOGRAM_H_
#define PALETTEFIT_COLOUR_HISTOGRAM_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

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

class ColourHistogram {
 public:
  // An empty histogram; nothing when its table cannot be had. The table's
  // pages are taken from the system as colours first land in them.
  static std::optional<ColourHistogram> Allocate();

  // Counts `count` pixels stored blue, green, red, 3 bytes each. A colour's
  // count stops at 2^32 - 1: the weight of one colour in the fit is capped
  // there, and pixels() still counts every pixel.
  void AddBgrPixels(const std::uint8_t* bgr, std::size_t count);

  // Counts one pixel of `colour` `times` times over.
  void Add(const Rgb& colour, std::uint32_t times = 1);

  std::uint32_t count(std::uint32_t key) const { return counts_.get()[key]; }
  const std::uint32_t* counts() const { return counts_.get(); }

  // Every pixel counted.
  std::uint64_t pixels() const { return pixels_; }

 private:
  struct Free {
    void operator()(std::uint32_t* table) const { std::free(table); }
  };
  explicit ColourHistogram(std::uint32_t* table) : counts_(table) {}

  std::unique_ptr<std::uint32_t, Free> counts_;
  std::uint64_t pixels_ = 0;
};

#endif  // PALETTEFIT_COLOUR_HISTOGRAM_H_
