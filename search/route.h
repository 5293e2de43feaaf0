// The kernels, and the route that the runs of a picture take through them.
#ifndef SEARCH_ROUTE_H_
#define SEARCH_ROUTE_H_

#include <cstddef>
#include <cstdint>

#include "search/kernels.h"

// From the narrowest to the widest.
enum class SearchKernel {
  kPlain,     // one pixel at a time
  kPortable,  // 128-bit vectors from the compiler's vector extensions
  kAvx2,      // 256-bit AVX2 registers
};

// How the pixels of a run are searched.
enum class CellRoute {
  kAllEntries,   // against entries 0 to 254
  kByCells,      // sorted by cell, each cell against its candidates
  kByFineCells,  // each pixel against its fine cell's candidates
};

// The tuning of the search, all in one place.
//
// A picture is searched against all entries below its kernel's
// `cells_from` pixels, and by fine cells from its `fine_cells_from`, if the
// kernel has them: working out the cells' candidates, or the fine cells',
// costs more than it saves on smaller pictures. The route is chosen from
// the size of the whole picture, so that every run of it takes the same.
//
// A run searched by cells is taken in chunks of kChunkPixels, so that a
// sorted chunk's positions fit 16 bits and stay in the cache.
// The first kProbePixels of each chunk are searched against all entries;
// if their batches stopped after kCheapComparisonsPerBatch comparisons or
// fewer on average, exact matches come early, and the rest of the chunk is
// searched the same way.
constexpr std::size_t kChunkPixels = std::size_t{1} << 15;
constexpr std::size_t kProbePixels = 128;
constexpr std::size_t kCheapComparisonsPerBatch = 40;
constexpr std::uint64_t kNeverByCells = ~std::uint64_t{0};

struct KernelRow {
  SearchKernel kernel;
  const char* name;
  bool (*runs_here)();
  KernelFunction function;  // null where this build does not hold it
  std::size_t lanes;        // pixels in a batch
  std::uint64_t cells_from;
  FineCellKernel by_fine_cells;  // null where it has none
  std::uint64_t fine_cells_from;
};

inline bool RunsAnywhere() { return true; }

constexpr std::uint64_t kPixels64Ki = std::uint64_t{1} << 16;
constexpr std::uint64_t kPixels128Ki = std::uint64_t{1} << 17;

// In the order of SearchKernel.
inline constexpr KernelRow kKernels[] = {
    {SearchKernel::kPlain, "plain", RunsAnywhere, IndexBgrPixelsPlain, 1,
     kNeverByCells, nullptr, kNeverByCells},
    {SearchKernel::kPortable, "portable", RunsAnywhere, IndexBgrPixelsPortable,
     16, kPixels64Ki, nullptr, kNeverByCells},
#ifdef SEARCH_HAVE_X86_KERNELS
    {SearchKernel::kAvx2, "avx2", CpuHasAvx2, IndexBgrPixelsAvx2, 32,
     kPixels64Ki, IndexBgrPixelsByFineCellsAvx2, kPixels128Ki},
#else
    {SearchKernel::kAvx2, "avx2", RunsAnywhere, nullptr, 32, kNeverByCells,
     nullptr, kNeverByCells},
#endif
};

inline const KernelRow& RowOf(SearchKernel kernel) {
  return kKernels[static_cast<std::size_t>(kernel)];
}

// Whether this build, on this processor, can run `kernel`.
inline bool MachineSupports(SearchKernel kernel) {
  const KernelRow& row = RowOf(kernel);
  return row.function != nullptr && row.runs_here();
}

// The widest kernel that this build, on this processor, can run.
inline SearchKernel BestSearchKernel() {
  SearchKernel best = SearchKernel::kPlain;
  for (const KernelRow& row : kKernels) {
    if (MachineSupports(row.kernel)) best = row.kernel;
  }
  return best;
}

// The route of every run of a picture of `picture_pixels` pixels.
inline CellRoute RouteOf(const KernelRow& row, std::uint64_t picture_pixels) {
  if (picture_pixels < row.cells_from) return CellRoute::kAllEntries;
  if (row.by_fine_cells != nullptr && picture_pixels >= row.fine_cells_from) {
    return CellRoute::kByFineCells;
  }
  return CellRoute::kByCells;
}

#endif  // SEARCH_ROUTE_H_
