// What the tests and benchmarks of the search ask of its kernel table.
#ifndef SEARCH_KERNELS_FOR_TESTS_H_
#define SEARCH_KERNELS_FOR_TESTS_H_

#include <cstdint>
#include <vector>

#include "search/route.h"

// Every kernel, runnable here or not, narrowest first.
inline std::vector<SearchKernel> AllSearchKernels() {
  std::vector<SearchKernel> kernels;
  for (const KernelRow& row : kKernels) kernels.push_back(row.kernel);
  return kernels;
}

// "plain", "portable" or "avx2".
inline const char* SearchKernelName(SearchKernel kernel) {
  return RowOf(kernel).name;
}

// The smallest pictures searched by cells and by fine cells, or
// kNeverByCells.
inline std::uint64_t CellSearchFrom(SearchKernel kernel) {
  return RowOf(kernel).cells_from;
}
inline std::uint64_t FineCellSearchFrom(SearchKernel kernel) {
  return RowOf(kernel).by_fine_cells != nullptr
             ? RowOf(kernel).fine_cells_from
             : kNeverByCells;
}

#endif  // SEARCH_KERNELS_FOR_TESTS_H_
