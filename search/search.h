// Nearest-colour search: which palette index stands for a colour.
//
// The distance between two colours is the sum of their three absolute
// channel differences (0 to 765). The result is the lowest index among the
// nearest of entries 0 to 254; entry 255 is never examined, and 255 is the
// result only when every one of entries 0 to 254 is at distance 765.
#ifndef SEARCH_SEARCH_H_
#define SEARCH_SEARCH_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "formats/palette.h"
#include "search/search_palette.h"

// The plain scan that defines the result, one colour at a time.
std::uint8_t FindNearestIndex(const Palette& palette, std::uint8_t red,
                              std::uint8_t green, std::uint8_t blue);

// A search kernel (see search/route.h).
enum class SearchKernel;

struct CellCandidates;
struct FineCellGroups;
struct KernelRow;

// The search over many pixels against one palette, giving for every pixel
// exactly the index that FindNearestIndex gives. Built once from a palette;
// one search may be used from several threads at once.
class NearestIndexSearch {
 public:
  // Searches with the widest kernel this processor runs.
  explicit NearestIndexSearch(const Palette& palette);
  // Searches with `kernel` when this processor runs it, else the widest.
  NearestIndexSearch(const Palette& palette, SearchKernel kernel);
  ~NearestIndexSearch();
  NearestIndexSearch(const NearestIndexSearch&) = delete;
  NearestIndexSearch& operator=(const NearestIndexSearch&) = delete;

  SearchKernel kernel() const;

  // Indexes `count` pixels stored blue, green, red, 3 bytes each, which are
  // part of a picture of `picture_pixels` pixels: every run of one picture
  // takes the route that the picture's size gives.
  void IndexBgrPixels(const std::uint8_t* bgr, std::size_t count,
                      std::uint8_t* indexes,
                      std::uint64_t picture_pixels) const;
  // A run that is a picture of its own.
  void IndexBgrPixels(const std::uint8_t* bgr, std::size_t count,
                      std::uint8_t* indexes) const {
    IndexBgrPixels(bgr, count, indexes, count);
  }

 private:
  // The cells' candidates, or the fine cells' (and the cells' they are
  // drawn from), made on first use; false without memory for them.
  bool BuildCells() const;
  bool BuildFineCells() const;
  // False without memory; the run is then to be searched again.
  bool IndexByCells(const std::uint8_t* bgr, std::size_t count,
                    std::uint8_t* indexes) const;
  bool IndexByFineCells(const std::uint8_t* bgr, std::size_t count,
                        std::uint8_t* indexes) const;

  SearchPalette planes_;
  const KernelRow& row_;
  mutable std::once_flag cells_built_;
  mutable std::once_flag fine_cells_built_;
  mutable std::unique_ptr<CellCandidates> cells_;
  mutable std::unique_ptr<FineCellGroups> fine_cells_;
};

#endif  // SEARCH_SEARCH_H_
