#include "pixdex/nearest_colour.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

int AbsoluteDifference(int a, int b) { return a > b ? a - b : b - a; }

bool Always() { return true; }

// One row for each kernel, in the order of SearchKernel: its name, whether
// this processor can run it, the kernel itself, the pixels of one of its
// batches, the shortest run it sorts by cell, and its search by fine cells
// with the shortest run that takes it, if it has one. A kernel that this
// build does not hold has no function.
struct KernelRow {
  SearchKernel kernel;
  const char* name;
  bool (*runs_here)();
  KernelFunction function;
  std::size_t lanes;
  std::size_t cells_from;
  FineCellKernel by_fine_cells;
  std::size_t fine_cells_from;
};

// The plain scan is the reference the others are measured against: it
// always scans every entry.
constexpr std::size_t kNever = kNeverByCells;
constexpr std::size_t kPixels64Ki = std::size_t{1} << 16;
constexpr std::size_t kPixels128Ki = std::size_t{1} << 17;

const KernelRow kKernels[] = {
    {SearchKernel::kPlain, "plain", Always, IndexBgrPixelsPlain, 1, kNever,
     nullptr, kNever},
    {SearchKernel::kPortable, "portable", Always, IndexBgrPixelsPortable, 16,
     kPixels64Ki, nullptr, kNever},
#ifdef PIXDEX_HAVE_X86_KERNELS
    {SearchKernel::kAvx2, "avx2", CpuHasAvx2, IndexBgrPixelsAvx2, 32,
     kPixels64Ki, IndexBgrPixelsByFineCellsAvx2, kPixels128Ki},
#else
    {SearchKernel::kAvx2, "avx2", nullptr, nullptr, 32, kNever, nullptr,
     kNever},
#endif
};

const KernelRow& RowOf(SearchKernel kernel) {
  return kKernels[static_cast<std::size_t>(kernel)];
}

// The widest kernel a build may run. A build can be limited to a narrower
// one (for instance to the plain scan, as a scalar reference to measure the
// others against) by defining PIXDEX_SEARCH_KERNEL_LIMIT as one of the
// SearchKernel names, e.g. -DPIXDEX_SEARCH_KERNEL_LIMIT=kPlain.
constexpr SearchKernel kWidestBuiltKernel =
#ifdef PIXDEX_SEARCH_KERNEL_LIMIT
    SearchKernel::PIXDEX_SEARCH_KERNEL_LIMIT;
#else
    SearchKernel::kAvx2;
#endif

// Runs are sorted by cell in chunks of at most this many pixels, so that a
// chunk's positions fit 16 bits and its copies stay in the cache, while
// most cells still get whole batches.
constexpr std::size_t kChunkPixels = std::size_t{1} << 15;
// The first pixels of each chunk are searched against all entries; if
// their batches stopped after this many comparisons on average, exact
// matches come early and the rest of the chunk is searched the same way.
constexpr std::size_t kProbePixels = 128;
constexpr std::size_t kCheapComparisonsPerBatch = 40;

std::uint32_t RepeatedFourTimes(std::uint8_t byte) {
  return std::uint32_t{byte} * 0x01010101u;
}

// Entries 0 to 254, every one of them.
constexpr std::array<std::uint8_t, kSearchedEntries> AllEntries() {
  std::array<std::uint8_t, kSearchedEntries> entries{};
  for (int i = 0; i < kSearchedEntries; ++i) {
    entries[i] = static_cast<std::uint8_t>(i);
  }
  return entries;
}

constexpr std::array<std::uint8_t, kSearchedEntries> kAllEntries = AllEntries();

EntryList EveryEntry() {
  return EntryList{kAllEntries.data(), kSearchedEntries};
}

std::size_t RoundUp(std::size_t count, std::size_t multiple) {
  return (count + multiple - 1) / multiple * multiple;
}

}  // namespace

std::uint8_t FindNearestIndex(const Palette& palette, std::uint8_t red,
                              std::uint8_t green, std::uint8_t blue) {
  int best_distance = kFarthest;
  std::uint8_t best_index = kLastResortIndex;
  for (int i = 0; i < kSearchedEntries; ++i) {
    const Rgb& entry = palette[i];
    if (entry.red == red && entry.green == green && entry.blue == blue) {
      return static_cast<std::uint8_t>(i);
    }
    const int distance = AbsoluteDifference(entry.red, red) +
                         AbsoluteDifference(entry.green, green) +
                         AbsoluteDifference(entry.blue, blue);
    if (distance < best_distance) {
      best_distance = distance;
      best_index = static_cast<std::uint8_t>(i);
    }
  }
  return best_index;
}

KernelWork IndexBgrPixelsPlain(const SearchPalette& palette, EntryList list,
                               const std::uint8_t* bgr, std::size_t count,
                               std::uint8_t* indexes) {
  KernelWork work;
  for (std::size_t i = 0; i < count; ++i, bgr += 3) {
    int best_distance = kFarthest;
    int best_index = kLastResortIndex;
    int listed = 0;
    while (listed < list.count && best_distance != 0) {
      const int entry = list.entries[listed++];
      const int distance = AbsoluteDifference(palette.red[entry], bgr[2]) +
                           AbsoluteDifference(palette.green[entry], bgr[1]) +
                           AbsoluteDifference(palette.blue[entry], bgr[0]);
      if (distance < best_distance) {
        best_distance = distance;
        best_index = entry;
      }
    }
    indexes[i] = static_cast<std::uint8_t>(best_index);
    work.batches += 1;
    work.comparisons += static_cast<std::size_t>(listed);
  }
  return work;
}

std::vector<SearchKernel> AllSearchKernels() {
  std::vector<SearchKernel> kernels;
  for (const KernelRow& row : kKernels) kernels.push_back(row.kernel);
  return kernels;
}

const char* SearchKernelName(SearchKernel kernel) { return RowOf(kernel).name; }

std::size_t CellSearchFrom(SearchKernel kernel) {
  return RowOf(kernel).cells_from;
}

std::size_t FineCellSearchFrom(SearchKernel kernel) {
  return RowOf(kernel).fine_cells_from;
}

bool MachineSupports(SearchKernel kernel) {
  const KernelRow& row = RowOf(kernel);
  return kernel <= kWidestBuiltKernel && row.function != nullptr &&
         row.runs_here();
}

SearchKernel BestSearchKernel() {
  SearchKernel best = SearchKernel::kPlain;
  for (const KernelRow& row : kKernels) {
    if (MachineSupports(row.kernel)) best = row.kernel;
  }
  return best;
}

SearchPalette MakeSearchPalette(const Palette& palette) {
  SearchPalette planes{};
  for (int i = 0; i < kSearchedEntries; ++i) {
    planes.red[i] = palette[i].red;
    planes.green[i] = palette[i].green;
    planes.blue[i] = palette[i].blue;
    planes.wide_red[i] = RepeatedFourTimes(palette[i].red);
    planes.wide_green[i] = RepeatedFourTimes(palette[i].green);
    planes.wide_blue[i] = RepeatedFourTimes(palette[i].blue);
    planes.wide_index[i] = RepeatedFourTimes(static_cast<std::uint8_t>(i));
  }
  return planes;
}

NearestIndexSearch::NearestIndexSearch(const Palette& palette,
                                       SearchKernel kernel)
    : planes_(MakeSearchPalette(palette)),
      kernel_(MachineSupports(kernel) ? kernel : BestSearchKernel()),
      function_(RowOf(kernel_).function),
      lanes_(RowOf(kernel_).lanes),
      cells_from_(RowOf(kernel_).cells_from),
      by_fine_cells_(RowOf(kernel_).by_fine_cells),
      fine_cells_from_(RowOf(kernel_).fine_cells_from) {}

bool NearestIndexSearch::BuildCells() const {
  std::call_once(cells_built_,
                 [this] { cells_ = MakeCellCandidates(planes_); });
  return cells_ != nullptr;
}

bool NearestIndexSearch::BuildFineCells() const {
  if (!BuildCells()) return false;
  std::call_once(fine_cells_built_, [this] {
    fine_cells_ = MakeFineCellGroups(planes_, *cells_);
  });
  return fine_cells_ != nullptr;
}

void NearestIndexSearch::IndexBgrPixels(const std::uint8_t* bgr,
                                        std::size_t count,
                                        std::uint8_t* indexes) const {
  if (count < cells_from_ || !IndexByCells(bgr, count, indexes)) {
    function_(planes_, EveryEntry(), bgr, count, indexes);
  }
}

// The room that sorting one chunk by cell takes.
struct NearestIndexSearch::SortingRoom {
  explicit SortingRoom(std::size_t chunk, std::size_t lanes)
      // Each cell's pixels start a batch of their own, and its last batch
      // is filled up with copies of its last pixel.
      : room(chunk + kCells * (lanes - 1)),
        cell_of(new (std::nothrow) std::uint16_t[chunk]),
        in_cell(new (std::nothrow) std::uint32_t[3 * kCells]),
        position(new (std::nothrow) std::uint16_t[room]),
        sorted(new (std::nothrow) std::uint8_t[4 * room]) {}
  bool ok() const { return cell_of && in_cell && position && sorted; }

  std::size_t room;
  std::unique_ptr<std::uint16_t[]> cell_of;   // per pixel of the chunk
  std::unique_ptr<std::uint32_t[]> in_cell;   // per cell: count, start, next
  std::unique_ptr<std::uint16_t[]> position;  // per sorted place: its pixel
  std::unique_ptr<std::uint8_t[]> sorted;     // pixels by cell, then indexes
};

bool NearestIndexSearch::IndexByCells(const std::uint8_t* bgr,
                                      std::size_t count,
                                      std::uint8_t* indexes) const {
  // Taken on the first chunk that is sorted.
  std::unique_ptr<SortingRoom> room;

  for (std::size_t done = 0; done < count;) {
    const std::uint8_t* chunk_bgr = bgr + 3 * done;
    std::uint8_t* chunk_indexes = indexes + done;
    const std::size_t pixels = std::min(kChunkPixels, count - done);
    done += pixels;

    const std::size_t probe = std::min(kProbePixels, pixels);
    const KernelWork work =
        function_(planes_, EveryEntry(), chunk_bgr, probe, chunk_indexes);
    if (work.comparisons <= kCheapComparisonsPerBatch * work.batches) {
      function_(planes_, EveryEntry(), chunk_bgr + 3 * probe, pixels - probe,
                chunk_indexes + probe);
      continue;
    }

    if (count >= fine_cells_from_) {
      if (!BuildFineCells()) return false;
      by_fine_cells_(planes_, *cells_, *fine_cells_, chunk_bgr + 3 * probe,
                     pixels - probe, chunk_indexes + probe);
      continue;
    }
    if (!BuildCells()) return false;
    const CellCandidates* const cells = cells_.get();
    if (!room) {
      room.reset(new (std::nothrow)
                     SortingRoom(std::min(count, kChunkPixels), lanes_));
      if (!room || !room->ok()) return false;
    }
    std::uint16_t* const cell_of = room->cell_of.get();
    std::uint32_t* const in_cell = room->in_cell.get();
    std::uint32_t* const start = in_cell + kCells;
    std::uint32_t* const next = start + kCells;
    std::uint16_t* const position = room->position.get();
    std::uint8_t* const sorted = room->sorted.get();
    std::uint8_t* const found = sorted + 3 * room->room;
    const std::uint8_t* rest = chunk_bgr + 3 * probe;
    std::uint8_t* rest_indexes = chunk_indexes + probe;
    const std::size_t sorting = pixels - probe;
    std::fill(in_cell, in_cell + kCells, 0);
    for (std::size_t i = 0; i < sorting; ++i) {
      const int cell = CellOf(rest + 3 * i);
      cell_of[i] = static_cast<std::uint16_t>(cell);
      ++in_cell[cell];
    }
    std::uint32_t offset = 0;
    for (int cell = 0; cell < kCells; ++cell) {
      start[cell] = offset;
      next[cell] = offset;
      offset += static_cast<std::uint32_t>(RoundUp(in_cell[cell], lanes_));
    }
    for (std::size_t i = 0; i < sorting; ++i) {
      const std::uint32_t at = next[cell_of[i]]++;
      position[at] = static_cast<std::uint16_t>(i);
      std::memcpy(&sorted[3 * at], rest + 3 * i, 3);
    }
    for (int cell = 0; cell < kCells; ++cell) {
      const std::size_t pixels_here = in_cell[cell];
      if (pixels_here == 0) continue;
      const std::size_t first = start[cell];
      const std::size_t filled = RoundUp(pixels_here, lanes_);
      std::uint8_t* cell_bgr = &sorted[3 * first];
      for (std::size_t i = pixels_here; i < filled; ++i) {
        std::memcpy(cell_bgr + 3 * i, cell_bgr + 3 * (pixels_here - 1), 3);
      }
      function_(planes_, cells->Of(cell), cell_bgr, filled, &found[first]);
      for (std::size_t i = first; i < first + pixels_here; ++i) {
        rest_indexes[position[i]] = found[i];
      }
    }
  }
  return true;
}
