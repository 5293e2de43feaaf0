// Pixels per second of each search kernel this machine can run, on one
// thread and on as many as the processor runs at once: whole pictures
// matched against the built-in palette, the search made afresh for each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "palettes/builtin_palette.h"
#include "search/kernels_for_tests.h"
#include "search/search.h"

namespace {

struct Workload {
  std::string name;
  std::uint16_t side;
  std::vector<std::uint8_t> bgr;
};

// Random bytes: almost no pixel matches an entry exactly.
Workload Noise(std::uint16_t side) {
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

// The picture in `threads` bands of whole rows, one thread each, the
// calling thread taking the first.
void IndexPicture(benchmark::State& state, SearchKernel kernel,
                  unsigned threads, const Workload* workload) {
  const Palette palette = BuiltinPalette();
  const std::vector<std::uint8_t>& pixels = workload->bgr;
  std::vector<std::uint8_t> indexes(pixels.size() / 3);
  const std::size_t side = workload->side;
  for (auto _ : state) {
    const NearestIndexSearch search(palette, kernel);
    std::vector<std::thread> bands;
    for (unsigned band = 1; band < threads; ++band) {
      const std::size_t first = side * (side * band / threads);
      const std::size_t end = side * (side * (band + 1) / threads);
      bands.emplace_back([&, first, end] {
        search.IndexBgrPixels(pixels.data() + 3 * first, end - first,
                              indexes.data() + first, indexes.size());
      });
    }
    search.IndexBgrPixels(pixels.data(), side * (side / threads),
                          indexes.data(), indexes.size());
    for (std::thread& band : bands) band.join();
    benchmark::DoNotOptimize(indexes.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(indexes.size()));
  state.counters["threads"] = threads;
}

// One thread, the picture in runs of `run` pixels, each searched as part of
// a picture of `picture_pixels`.
void IndexInRuns(benchmark::State& state, SearchKernel kernel, std::size_t run,
                 std::uint64_t picture_pixels, const Workload* workload) {
  const Palette palette = BuiltinPalette();
  const std::vector<std::uint8_t>& pixels = workload->bgr;
  std::vector<std::uint8_t> indexes(pixels.size() / 3);
  for (auto _ : state) {
    const NearestIndexSearch search(palette, kernel);
    for (std::size_t done = 0; done < indexes.size(); done += run) {
      search.IndexBgrPixels(pixels.data() + 3 * done,
                            std::min(run, indexes.size() - done),
                            indexes.data() + done, picture_pixels);
    }
    benchmark::DoNotOptimize(indexes.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(indexes.size()));
}

// Pictures shared out among all processors, as pixdex shares them: each
// thread at least this many pixels.
constexpr std::size_t kPixelsPerThread = std::size_t{1} << 18;

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::vector<Workload> workloads = {
      Noise(2048),
      PhotoLike(2048),
      DrawnFromEntries(2048, 200, 254),
      DrawnFromEntries(2048, 0, 31),
      Noise(362),
      PhotoLike(362),
      Noise(256),
      PhotoLike(256),
      DrawnFromEntries(256, 200, 254),
      Noise(64),
      Noise(1),
  };
  const auto add = [](const std::string& name, auto function, auto... args) {
    benchmark::RegisterBenchmark(name.c_str(), function, args...)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
  };
  for (const Workload& workload : workloads) {
    const std::size_t pixels = workload.bgr.size() / 3;
    const unsigned all = static_cast<unsigned>(std::min<std::size_t>(
        std::max(1u, std::thread::hardware_concurrency()),
        pixels / kPixelsPerThread));
    for (const SearchKernel kernel : AllSearchKernels()) {
      if (!MachineSupports(kernel)) continue;
      const std::string name =
          "IndexPicture/" + workload.name + "/" + SearchKernelName(kernel);
      add(name + "/one", IndexPicture, kernel, 1u, &workload);
      if (all > 1) add(name + "/all", IndexPicture, kernel, all, &workload);
      // The search as it was before cells: against every entry.
      const std::size_t short_run = CellSearchFrom(kernel) - 1;
      if (pixels > short_run) {
        add(name + "/one/every_entry", IndexInRuns, kernel, short_run,
            std::uint64_t{short_run}, &workload);
      }
      // Pictures that sort by cell, searched by fine cells instead, where
      // the kernel has them.
      const std::uint64_t fine_from = FineCellSearchFrom(kernel);
      if (fine_from != kNeverByCells && pixels >= CellSearchFrom(kernel) &&
          pixels < fine_from) {
        add(name + "/one/fine_cells", IndexInRuns, kernel, pixels, fine_from,
            &workload);
      }
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
