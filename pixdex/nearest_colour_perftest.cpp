// Pixels per second of each nearest-colour search kernel this machine can
// run, on one thread and on as many as the processor runs at once: whole
// pictures matched against the built-in palette as pixdex matches them,
// the search made afresh for each picture.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "formats/tga.h"
#include "palettes/builtin_palette.h"
#include "pixdex/indexer.h"
#include "pixdex/nearest_colour.h"

namespace {

// A square picture: `bgr` holds 3 * side * side bytes, blue first, and `name` becomes part of the
// benchmark's name.
struct Workload {
  std::string name;
  std::uint16_t side;
  std::vector<std::uint8_t> bgr;
};

// Random bytes: almost no pixel matches an entry exactly.
Workload Noise(std::uint16_t side) {
  // The fixed seed gives the same picture on every run with the same standard library, so that
  // timings can be compared.
  std::mt19937 random(1);
  std::uniform_int_distribution<int> byte(0, 255);
  Workload workload{"noise_" + std::to_string(side), side,
                    std::vector<std::uint8_t>(3u * side * side)};
  for (std::uint8_t& b : workload.bgr) {
    b = static_cast<std::uint8_t>(byte(random));
  }
  return workload;
}

// Smooth shading with a little grain, like a photograph: neighbouring
// pixels have nearly the same colour, and few match an entry exactly.
Workload PhotoLike(std::uint16_t side) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> grain(-6, 6);
  Workload workload{"photo_" + std::to_string(side), side, {}};
  workload.bgr.reserve(3u * side * side);
  // One full turn, two pi, spread over the side: `u` and `v` run from 0 to just under 6.29, so the
  // shading has the same shape at any size.
  const double scale = 6.283185307179586 / side;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const double u = x * scale;
      const double v = y * scale;
      const double channel[3] = {
          128 + 100 * std::sin(1.3 * u + 0.4) * std::cos(0.7 * v),
          128 + 90 * std::sin(0.8 * u + 1.1 * v),
          128 + 110 * std::cos(0.5 * u - 1.7 * v + 0.3)};
      for (const double c : channel) {
        // The widest channel swings from 18 to 238, or 12 to 244 with grain. The clamp below keeps
        // a larger swing from wrapping round in the cast to a byte.
        const int value = static_cast<int>(c) + grain(random);
        workload.bgr.push_back(static_cast<std::uint8_t>(value < 0 ? 0
                                                         : value > 255
                                                             ? 255
                                                             : value));
      }
    }
  }
  return workload;
}

// Every pixel the colour of a random entry from `first` to `last`.
Workload DrawnFromEntries(std::uint16_t side, int first, int last) {
  const Palette palette = BuiltinPalette();
  std::mt19937 random(2);
  // Both ends are included, so they must lie within the palette, with `first` no greater than
  // `last`.
  std::uniform_int_distribution<int> entry(first, last);
  Workload workload{"entries_" + std::to_string(first) + "_" +
                        std::to_string(last) + "_" + std::to_string(side),
                    side,
                    {}};
  workload.bgr.reserve(3u * side * side);
  for (std::size_t i = 0; i < std::size_t{side} * side; ++i) {
    const Rgb& colour = palette[entry(random)];
    workload.bgr.push_back(colour.blue);
    workload.bgr.push_back(colour.green);
    workload.bgr.push_back(colour.red);
  }
  return workload;
}

// Times whole pictures through IndexTgaPicture; `threads` of 0 leaves the number to
// IndexingThreads. The copy of the pixels and the buffer for the indexes are made before the loop
// and are not timed.
void IndexPicture(benchmark::State& state, SearchKernel kernel,
                  unsigned threads, const Workload* workload) {
  TgaHeader header;
  header.image_type = kTgaUncompressedTrueColor;
  header.width = workload->side;
  header.height = workload->side;
  header.pixel_depth = kTgaDepth24;
  const Palette palette = BuiltinPalette();
  std::vector<std::uint8_t> pixels = workload->bgr;
  std::vector<std::uint8_t> indexes(pixels.size() / 3);
  for (auto _ : state) {
    // Made inside the timed loop, so its cost counts: a picture of side 2048 spreads it over
    // 4,194,304 pixels, a picture of side 1 puts it all on one.
    const NearestIndexSearch search(palette, kernel);
    IndexTgaPicture(header, pixels.data(), search, indexes.data(), threads);
    // These two calls keep the compiler from dropping the writes to `indexes`, which nothing
    // reads.
    benchmark::DoNotOptimize(indexes.data());
    benchmark::ClobberMemory();
  }
  // One item is one pixel, so the reported rate is pixels per second.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(indexes.size()));
  // Shows the number of threads IndexingThreads settles on, since a request of 0 does not tell it.
  state.counters["threads"] =
      IndexingThreads(indexes.size(), workload->side, threads);
}

// The search as it was before cells: the picture indexed in runs just
// shorter than the kernel's CellSearchFrom, each searched against every
// entry. One thread.
void IndexWithoutCells(benchmark::State& state, SearchKernel kernel,
                       const Workload* workload) {
  const Palette palette = BuiltinPalette();
  const std::vector<std::uint8_t>& pixels = workload->bgr;
  std::vector<std::uint8_t> indexes(pixels.size() / 3);
  // CellSearchFrom must be at least 2 here: a run of 0 pixels would never move `done` forward.
  const std::size_t run = CellSearchFrom(kernel) - 1;
  for (auto _ : state) {
    const NearestIndexSearch search(palette, kernel);
    for (std::size_t done = 0; done < indexes.size(); done += run) {
      // The last run takes what is left: 10 pixels in runs of 4 would go as 4, 4 and 2.
      search.IndexBgrPixels(pixels.data() + 3 * done,
                            std::min(run, indexes.size() - done),
                            indexes.data() + done);
    }
    benchmark::DoNotOptimize(indexes.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(indexes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The benchmarks keep pointers to these elements, so the vector must stay unchanged until they
  // have run. Entries 0-31 let a search in palette order, such as the portable one, stop a batch
  // after 32 entries at most; entries 200-254 usually take it past entry 200.
  const std::vector<Workload> workloads = {
      Noise(2048),
      PhotoLike(2048),
      DrawnFromEntries(2048, 200, 254),
      DrawnFromEntries(2048, 0, 31),
      Noise(256),
      Noise(64),
      Noise(1),
  };
  for (const Workload& workload : workloads) {
    for (const SearchKernel kernel : AllSearchKernels()) {
      if (!MachineSupports(kernel)) continue;
      for (const unsigned threads : {1u, 0u}) {
        // Where the automatic choice is one thread, the "/all" benchmark would only repeat "/one".
        if (threads == 0 &&
            IndexingThreads(std::size_t{workload.side} * workload.side,
                            workload.side, 0) == 1) {
          continue;
        }
        // Registering only stores the benchmark; nothing is timed until RunSpecifiedBenchmarks.
        // Real time is measured because processor time of the calling thread alone would miss the
        // work of the others.
        benchmark::RegisterBenchmark(
            ("IndexPicture/" + workload.name + "/" + SearchKernelName(kernel) +
             (threads == 1 ? "/one" : "/all"))
                .c_str(),
            IndexPicture, kernel, threads, &workload)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
      }
      // A picture with fewer pixels than this is already searched against every entry by
      // IndexPicture, so there would be nothing to compare.
      if (workload.bgr.size() / 3 >= CellSearchFrom(kernel)) {
        benchmark::RegisterBenchmark(
            ("IndexPicture/" + workload.name + "/" + SearchKernelName(kernel) +
             "/one/every_entry")
                .c_str(),
            IndexWithoutCells, kernel, &workload)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
      }
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
