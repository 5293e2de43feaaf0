#include "pixdex/nearest_colour.h"

namespace {

int AbsoluteDifference(int a, int b) { return a > b ? a - b : b - a; }

// The widest path a build may take. A build can be limited to a narrower
// one (for instance to the plain scan, as a scalar reference to measure the
// batch searches against) by defining PIXDEX_SEARCH_PATH_LIMIT as one of
// the SearchPath names, e.g. -DPIXDEX_SEARCH_PATH_LIMIT=kPlain.
constexpr SearchPath kWidestBuiltPath =
#ifdef PIXDEX_SEARCH_PATH_LIMIT
    SearchPath::PIXDEX_SEARCH_PATH_LIMIT;
#else
    SearchPath::kAvx512;
#endif

bool ProcessorSupports(SearchPath path) {
  switch (path) {
    case SearchPath::kPlain:
    case SearchPath::kPortable:
      return true;
#ifdef PIXDEX_HAVE_X86_SEARCH
    case SearchPath::kAvx2:
      return CpuHasAvx2();
    case SearchPath::kAvx512:
      return CpuHasAvx512bw();
#else
    case SearchPath::kAvx2:
    case SearchPath::kAvx512:
      return false;
#endif
  }
  return false;
}

std::uint32_t RepeatedFourTimes(std::uint8_t byte) {
  return std::uint32_t{byte} * 0x01010101u;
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

const char* SearchPathName(SearchPath path) {
  switch (path) {
    case SearchPath::kPlain:
      return "plain";
    case SearchPath::kPortable:
      return "portable";
    case SearchPath::kAvx2:
      return "avx2";
    case SearchPath::kAvx512:
      return "avx512";
  }
  return "unknown";
}

bool MachineSupports(SearchPath path) {
  return path <= kWidestBuiltPath && ProcessorSupports(path);
}

SearchPath BestSearchPath() {
  for (SearchPath path :
       {SearchPath::kAvx512, SearchPath::kAvx2, SearchPath::kPortable}) {
    if (MachineSupports(path)) return path;
  }
  return SearchPath::kPlain;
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

NearestIndexSearch::NearestIndexSearch(const Palette& palette, SearchPath path)
    : palette_(palette),
      planes_(MakeSearchPalette(palette)),
      path_(MachineSupports(path) ? path : BestSearchPath()) {}

void NearestIndexSearch::IndexBgrPixels(const std::uint8_t* bgr,
                                        std::size_t count,
                                        std::uint8_t* indexes) const {
  switch (path_) {
    case SearchPath::kPlain:
      break;
    case SearchPath::kPortable:
      IndexBgrPixelsPortable(planes_, bgr, count, indexes);
      return;
#ifdef PIXDEX_HAVE_X86_SEARCH
    case SearchPath::kAvx2:
      IndexBgrPixelsAvx2(planes_, bgr, count, indexes);
      return;
    case SearchPath::kAvx512:
      IndexBgrPixelsAvx512(planes_, bgr, count, indexes);
      return;
#else
    case SearchPath::kAvx2:
    case SearchPath::kAvx512:
      break;
#endif
  }
  for (std::size_t i = 0; i < count; ++i, bgr += 3) {
    indexes[i] = FindNearestIndex(palette_, bgr[2], bgr[1], bgr[0]);
  }
}
