/*
 * Keeps one saturating 32-bit count per colour in a flat table, and a byte per block of 1024 keys
 * that says whether the block was touched. Adding pixels marks the block and drops any list of
 * colours, as the list could lack a new one. ListColours rebuilds that list from the table, and
 * Clear relies on the marks to find what to zero.
 */
#include "palettefit/colour_histogram.h"

#include <cstring>
#include <limits>
#include <new>

std::uint32_t PixelWeight(std::uint64_t pixels, std::uint64_t pictures) {
  if (pixels == 0 || pictures == 0) return 1;
  // For 3 pictures and 1000 pixels: 4294967295 / 3 = 1431655765, then / 1000 = 1431655. Dividing
  // twice avoids the product pictures * pixels, which could overflow.
  const std::uint64_t share =
      std::numeric_limits<std::uint32_t>::max() / pictures / pixels;
  return static_cast<std::uint32_t>(share == 0 ? 1 : share);
}

std::optional<ColourHistogram> ColourHistogram::Allocate() {
  // calloc gives the zeroed counts an empty histogram needs, and its memory must go back through
  // free, which is what Free does.
  void* table = std::calloc(kColourKeys, sizeof(std::uint32_t));
  if (table == nullptr) return std::nullopt;
  return ColourHistogram(static_cast<std::uint32_t*>(table));
}

void ColourHistogram::AddBgrPixels(const std::uint8_t* bgr,
                                   std::size_t count, std::uint32_t weight) {
  listed_ = false;
  std::uint32_t* counts = counts_.get();
  for (std::size_t i = 0; i < count; ++i, bgr += 3) {
    const std::uint32_t key = (std::uint32_t{bgr[2]} << 16) |
                              (std::uint32_t{bgr[1]} << 8) | bgr[0];
    // Adds the weight unless the count is full, without a branch.
    const std::uint64_t sum = std::uint64_t{counts[key]} + weight;
    constexpr std::uint64_t kFull = std::numeric_limits<std::uint32_t>::max();
    counts[key] = static_cast<std::uint32_t>(sum < kFull ? sum : kFull);
    used_[key / kBlockKeys] = 1;
  }
  pixels_ += count;
  weight_ += std::uint64_t{weight} * count;
}

void ColourHistogram::Add(const Rgb& colour, std::uint32_t times) {
  const std::uint32_t key = ColourKey(colour);
  // Nothing is added, so the block stays unmarked and a list already made stays valid.
  if (times == 0) return;
  listed_ = false;
  used_[key / kBlockKeys] = 1;
  std::uint32_t& slot = counts_.get()[key];
  // Comparing with the room left keeps the 32-bit sum from wrapping: at 4294967290 the room is 5,
  // so adding 10 adds 5.
  const std::uint32_t room = std::numeric_limits<std::uint32_t>::max() - slot;
  slot += times < room ? times : room;
  pixels_ += times;
  weight_ += times;
}

std::uint64_t ColourHistogram::ListColours() {
  // Both passes must read the table: with the flag set, ForEachColour would walk `keys_` while it
  // is being emptied and refilled.
  listed_ = false;
  std::uint64_t colours = 0;
  ForEachColour(0, kColourKeys,
                [&colours](std::uint32_t, std::uint32_t) { ++colours; });
  keys_.clear();
  if (colours > kMostListed) {
    keys_.shrink_to_fit();
    return colours;
  }
  // Without memory for the list, the table serves.
  try {
    // Reserving the exact number counted means that push_back below never reallocates, so memory
    // can run out only inside this try.
    keys_.reserve(static_cast<std::size_t>(colours));
  } catch (const std::bad_alloc&) {
    return colours;
  }
  ForEachColour(0, kColourKeys, [this](std::uint32_t key, std::uint32_t) {
    keys_.push_back(key);
  });
  listed_ = true;
  return colours;
}

void ColourHistogram::Clear() {
  for (std::size_t block = 0; block < used_.size(); ++block) {
    if (!used_[block]) continue;
    // Unmarked blocks are still zero, so skipping them also leaves their pages untouched.
    std::memset(counts_.get() + block * kBlockKeys, 0,
                kBlockKeys * sizeof(std::uint32_t));
    used_[block] = 0;
  }
  keys_.clear();
  listed_ = false;
  pixels_ = 0;
  weight_ = 0;
}
