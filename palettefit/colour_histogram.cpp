#include "palettefit/colour_histogram.h"

#include <limits>

std::optional<ColourHistogram> ColourHistogram::Allocate() {
  void* table = std::calloc(kColourKeys, sizeof(std::uint32_t));
  if (table == nullptr) return std::nullopt;
  return ColourHistogram(static_cast<std::uint32_t*>(table));
}

void ColourHistogram::AddBgrPixels(const std::uint8_t* bgr,
                                   std::size_t count) {
  std::uint32_t* counts = counts_.get();
  for (std::size_t i = 0; i < count; ++i, bgr += 3) {
    const std::uint32_t key = (std::uint32_t{bgr[2]} << 16) |
                              (std::uint32_t{bgr[1]} << 8) | bgr[0];
    // Adds 1 unless the count is full, without a branch.
    counts[key] += counts[key] != std::numeric_limits<std::uint32_t>::max();
  }
  pixels_ += count;
}

void ColourHistogram::Add(const Rgb& colour, std::uint32_t times) {
  std::uint32_t& slot = counts_.get()[ColourKey(colour)];
  const std::uint32_t room = std::numeric_limits<std::uint32_t>::max() - slot;
  slot += times < room ? times : room;
  pixels_ += times;
}
