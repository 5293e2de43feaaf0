// Pixels per second of each nearest-colour search path this machine can
// run, on 2048 x 2048 pictures matched against the built-in palette, row by
// row as pixdex does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pixdex/builtin_palette.h"
#include "pixdex/nearest_colour.h"

namespace {

constexpr std::size_t kWidth = 2048;
constexpr std::size_t kHeight = 2048;
constexpr std::size_t kPixels = kWidth * kHeight;

struct Workload {
  std::string name;
  std::vector<std::uint8_t> bgr;
};

// Random bytes: almost no pixel matches an entry exactly.
Workload Noise() {
  std::mt19937 random(1);
  std::uniform_int_distribution<int> byte(0, 255);
  Workload workload{"noise", std::vector<std::uint8_t>(3 * kPixels)};
  for (std::uint8_t& b : workload.bgr)
    b = static_cast<std::uint8_t>(byte(random));
  return workload;
}

// Every pixel the colour of a random entry from `first` to `last`.
Workload DrawnFromEntries(int first, int last) {
  const Palette palette = BuiltinPalette();
  std::mt19937 random(2);
  std::uniform_int_distribution<int> entry(first, last);
  Workload workload{
      "entries_" + std::to_string(first) + "_" + std::to_string(last), {}};
  workload.bgr.reserve(3 * kPixels);
  for (std::size_t i = 0; i < kPixels; ++i) {
    const Rgb& colour = palette[entry(random)];
    workload.bgr.push_back(colour.blue);
    workload.bgr.push_back(colour.green);
    workload.bgr.push_back(colour.red);
  }
  return workload;
}

void IndexPicture(benchmark::State& state, SearchPath path,
                  const Workload* workload) {
  const NearestIndexSearch search(BuiltinPalette(), path);
  if (search.path() != path) {
    state.SkipWithError("path not supported");
    return;
  }
  std::vector<std::uint8_t> indexes(kPixels);
  for (auto _ : state) {
    for (std::size_t y = 0; y < kHeight; ++y) {
      search.IndexBgrPixels(workload->bgr.data() + 3 * kWidth * y, kWidth,
                            indexes.data() + kWidth * y);
    }
    benchmark::DoNotOptimize(indexes.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(kPixels));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::vector<Workload> workloads = {Noise(), DrawnFromEntries(0, 31),
                                           DrawnFromEntries(200, 254)};
  for (const Workload& workload : workloads) {
    for (SearchPath path : {SearchPath::kPlain, SearchPath::kPortable,
                            SearchPath::kAvx2, SearchPath::kAvx512}) {
      if (!MachineSupports(path)) continue;
      benchmark::RegisterBenchmark(
          ("IndexPicture/" + workload.name + "/" + SearchPathName(path))
              .c_str(),
          IndexPicture, path, &workload)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
