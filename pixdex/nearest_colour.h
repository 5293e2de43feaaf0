// Nearest-colour search: which palette index stands for a colour.
//
// The distance between two colours is the sum of their three absolute
// channel differences (0 to 765). The result is the lowest index among the
// nearest of entries 0 to 254; entry 255 is never examined, and 255 is the
// result only when every one of entries 0 to 254 is at distance 765.
#ifndef PIXDEX_NEAREST_COLOUR_H_
#define PIXDEX_NEAREST_COLOUR_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "formats/palette.h"
#include "pixdex/nearest_colour_cells.h"
#include "pixdex/nearest_colour_kernels.h"

// The plain scan that defines the result: entries 0 to 254 in order,
// returning at the first exact match. It is written apart from the kernels,
// one colour at a time, as the reference the tests hold them to.
std::uint8_t FindNearestIndex(const Palette& palette, std::uint8_t red,
                              std::uint8_t green, std::uint8_t blue);

// The search kernels, from the narrowest to the widest. All of them give
// exactly the index that FindNearestIndex gives.
enum class SearchKernel {
  kPlain,     // the plain scan, pixel by pixel, over every entry
  kPortable,  // 128-bit vectors from the compiler's vector extensions
  kAvx2,      // 256-bit AVX2 registers
};

// Every kernel, runnable here or not, narrowest first.
std::vector<SearchKernel> AllSearchKernels();

// "plain", "portable" or "avx2".
const char* SearchKernelName(SearchKernel kernel);

// Whether this build, on this processor, can run `kernel`.
bool MachineSupports(SearchKernel kernel);

// The widest kernel that this build, on this processor, can run.
SearchKernel BestSearchKernel();

// Runs shorter than CellSearchFrom(kernel) pixels are searched against all
// entries, and runs of FineCellSearchFrom(kernel) pixels or more by fine
// cells: working out the cells' candidates, or the fine cells', would cost
// more than it saves on shorter runs. kNeverByCells for a kernel that does
// not search that way.
constexpr std::size_t kNeverByCells = ~std::size_t{0};
std::size_t CellSearchFrom(SearchKernel kernel);
std::size_t FineCellSearchFrom(SearchKernel kernel);

// The search over many pixels against one palette, giving for every pixel
// exactly the index that FindNearestIndex gives.
//
// Runs of many pixels are searched by cells of colour space, each pixel
// against its cell's candidates only (see nearest_colour_cells.h): the
// pixels of a run are sorted by cell, and those of one cell are searched
// together. With AVX2, the longest runs are not sorted: each pixel is
// searched on its own against the candidates of its fine cell, 16 at a
// time. A run is taken in chunks of 32 768 pixels, and a chunk whose first
// pixels meet exact matches among the first few entries is searched
// against all entries instead: that stops early and costs less. The
// candidates are worked out once, for the first chunk searched by them.
//
// One search may be used from several threads at once.
class NearestIndexSearch {
 public:
  // Searches with `kernel` when the machine supports it, else with
  // BestSearchKernel().
  explicit NearestIndexSearch(const Palette& palette,
                              SearchKernel kernel = BestSearchKernel());
  NearestIndexSearch(const NearestIndexSearch&) = delete;
  NearestIndexSearch& operator=(const NearestIndexSearch&) = delete;

  // The kernel that this search runs.
  SearchKernel kernel() const { return kernel_; }

  // Indexes `count` pixels stored blue, green, red, 3 bytes each.
  void IndexBgrPixels(const std::uint8_t* bgr, std::size_t count,
                      std::uint8_t* indexes) const;

 private:
  struct SortingRoom;

  // Work out the cells' candidates, or the fine cells' (and the cells'
  // they are drawn from), on their first call. False when there is no
  // memory for them.
  bool BuildCells() const;
  bool BuildFineCells() const;
  // False when there is no memory for the sorting or the candidates; some
  // indexes may then have been written, and all are to be written again.
  bool IndexByCells(const std::uint8_t* bgr, std::size_t count,
                    std::uint8_t* indexes) const;

  SearchPalette planes_;
  SearchKernel kernel_;
  KernelFunction function_;
  std::size_t lanes_;
  std::size_t cells_from_;
  FineCellKernel by_fine_cells_;
  std::size_t fine_cells_from_;
  mutable std::once_flag cells_built_;
  mutable std::once_flag fine_cells_built_;
  mutable std::unique_ptr<CellCandidates> cells_;
  mutable std::unique_ptr<FineCellGroups> fine_cells_;
};

#endif  // PIXDEX_NEAREST_COLOUR_H_
