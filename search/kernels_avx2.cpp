// The AVX2 kernels: 32 pixels at a time against a list of entries, and one
// pixel at a time against the groups of its fine cell (see search/kernels.h).
#include "search/cells.h"
#include "search/kernels.h"

#ifdef SEARCH_HAVE_X86_KERNELS

#include <cpuid.h>
#include <immintrin.h>
#if defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
// The header is written in C: its functions return _Bool, which Clang's
// C++ does not know.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#endif

#include <algorithm>
#include <cstring>

#define TARGET_AVX2 __attribute__((target("avx2")))

namespace {

constexpr std::size_t kLanes = 32;
constexpr std::size_t kBatchBytes = 3 * kLanes;

struct Planes {
  __m256i blue;
  __m256i green;
  __m256i red;
};

// One channel's bytes from one piece of both halves, in place.
template <int kChannel, int kPiece>
TARGET_AVX2 __m256i ShufflePiece(__m256i piece) {
  static constexpr ShuffleControl kControl =
      DeinterleaveControl(kChannel, kPiece);
  return _mm256_shuffle_epi8(
      piece, _mm256_broadcastsi128_si256(_mm_loadu_si128(
                 reinterpret_cast<const __m128i*>(kControl.data()))));
}

// Bytes 16 * piece to 16 * piece + 15 of each 16-pixel half, one a lane.
TARGET_AVX2 __m256i LoadPiece(const std::uint8_t* bgr, int piece) {
  const __m128i low =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 16 * piece));
  const __m128i high =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 48 + 16 * piece));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

template <int kChannel>
TARGET_AVX2 __m256i GatherChannel(const __m256i pieces[3]) {
  return _mm256_or_si256(_mm256_or_si256(ShufflePiece<kChannel, 0>(pieces[0]),
                                         ShufflePiece<kChannel, 1>(pieces[1])),
                         ShufflePiece<kChannel, 2>(pieces[2]));
}

// 32 pixels of 3 bytes as three planes of 32 bytes, pixel k at byte k.
TARGET_AVX2 Planes LoadPlanes(const std::uint8_t* bgr) {
  const __m256i pieces[3] = {LoadPiece(bgr, 0), LoadPiece(bgr, 1),
                             LoadPiece(bgr, 2)};
  return Planes{GatherChannel<0>(pieces), GatherChannel<1>(pieces),
                GatherChannel<2>(pieces)};
}

TARGET_AVX2 __m256i Broadcast(const std::uint32_t& word) {
  return _mm256_set1_epi32(static_cast<int>(word));
}

TARGET_AVX2 __m256i AbsoluteDifference8(__m256i a, __m256i b) {
  return _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
}

// Distances saturated at 255; `best` starts at 255, 0 past the run's end.
// Returns the entries compared.
TARGET_AVX2 int SearchSaturated(const SearchPalette& palette,
                                       EntryList list, const Planes& pixels,
                                       __m256i* best, __m256i* index) {
  for (int first = 0; first < list.count; first += kEntriesBetweenChecks) {
    const int end = std::min(first + kEntriesBetweenChecks, list.count);
    for (int listed = first; listed < end; ++listed) {
      const int entry = list.entries[listed];
      const __m256i distance = _mm256_adds_epu8(
          _mm256_adds_epu8(
              AbsoluteDifference8(pixels.red,
                                  Broadcast(palette.wide_red[entry])),
              AbsoluteDifference8(pixels.green,
                                  Broadcast(palette.wide_green[entry]))),
          AbsoluteDifference8(pixels.blue,
                              Broadcast(palette.wide_blue[entry])));
      const __m256i nearest = _mm256_min_epu8(*best, distance);
      const __m256i not_nearer = _mm256_cmpeq_epi8(nearest, *best);
      *index = _mm256_blendv_epi8(Broadcast(palette.wide_index[entry]), *index,
                                  not_nearer);
      *best = nearest;
    }
    if (_mm256_testz_si256(*best, *best)) return end;
  }
  return list.count;
}

// Pixels 0-15 (half 0) or 16-31 (half 1) of a batch in 16-bit lanes.
TARGET_AVX2 __m256i Widen(__m256i plane, int half) {
  return _mm256_cvtepu8_epi16(half == 0 ? _mm256_castsi256_si128(plane)
                                        : _mm256_extracti128_si256(plane, 1));
}

TARGET_AVX2 __m256i AbsoluteDifference16(__m256i a, __m256i b) {
  return _mm256_abs_epi16(_mm256_sub_epi16(a, b));
}

// 16 pixels with exact distances, 0 to 765.
TARGET_AVX2 __m256i SearchExactHalf(const SearchPalette& palette,
                                           EntryList list, const Planes& pixels,
                                           int half) {
  const Planes wide{Widen(pixels.blue, half), Widen(pixels.green, half),
                    Widen(pixels.red, half)};
  __m256i best = _mm256_set1_epi16(kFarthest);
  __m256i index = _mm256_set1_epi16(kLastResortIndex);
  for (int listed = 0; listed < list.count; ++listed) {
    const int entry = list.entries[listed];
    const __m256i distance = _mm256_add_epi16(
        _mm256_add_epi16(
            AbsoluteDifference16(wide.red,
                                 _mm256_set1_epi16(palette.red[entry])),
            AbsoluteDifference16(wide.green,
                                 _mm256_set1_epi16(palette.green[entry]))),
        AbsoluteDifference16(wide.blue,
                             _mm256_set1_epi16(palette.blue[entry])));
    const __m256i nearest = _mm256_min_epu16(best, distance);
    const __m256i not_nearer = _mm256_cmpeq_epi16(nearest, best);
    index = _mm256_blendv_epi8(_mm256_set1_epi16(static_cast<short>(entry)),
                               index, not_nearer);
    best = nearest;
  }
  return index;
}

TARGET_AVX2 __m256i SearchExact(const SearchPalette& palette,
                                       EntryList list, const Planes& pixels) {
  const __m256i packed =
      _mm256_packus_epi16(SearchExactHalf(palette, list, pixels, 0),
                          SearchExactHalf(palette, list, pixels, 1));
  // packus works within 128-bit halves: put pixels 8-15 before 16-23.
  return _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0));
}

TARGET_AVX2 __m256i SearchBatch(const SearchPalette& palette,
                                       EntryList list, const Planes& pixels,
                                       __m256i best, KernelWork* work) {
  __m256i index = _mm256_set1_epi8(static_cast<char>(kLastResortIndex));
  work->batches += 1;
  work->comparisons += SearchSaturated(palette, list, pixels, &best, &index);
  const __m256i saturated = _mm256_cmpeq_epi8(best, _mm256_set1_epi8(-1));
  if (_mm256_movemask_epi8(saturated) != 0) {
    work->comparisons += list.count;
    return SearchExact(palette, list, pixels);
  }
  return index;
}

// By fine cells a block at a time: every pixel's groups fetched, then searched.
constexpr std::size_t kBlockPixels = 64;

TARGET_AVX2 __m128i Load16(const std::uint8_t* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

TARGET_AVX2 __m128i AbsoluteDifference16Bytes(__m128i a, __m128i b) {
  return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
}

// Eight keys, each the lesser of two candidates': distance (saturated) in
// the high byte, index in the low, so the least key is the lowest nearest.
TARGET_AVX2 __m128i GroupKeys(const CandidateGroup& group, __m128i red,
                                     __m128i green, __m128i blue) {
  const __m128i distance = _mm_adds_epu8(
      _mm_adds_epu8(AbsoluteDifference16Bytes(Load16(group.red), red),
                    AbsoluteDifference16Bytes(Load16(group.green), green)),
      AbsoluteDifference16Bytes(Load16(group.blue), blue));
  const __m128i index = Load16(group.index);
  return _mm_min_epu16(_mm_unpacklo_epi8(index, distance),
                       _mm_unpackhi_epi8(index, distance));
}

// FineCellOf for 32 pixels.
TARGET_AVX2 void FineCellsOf32Pixels(const std::uint8_t* bgr,
                                            std::uint16_t* cells) {
  static_assert(kFineCellShift == 4, "four bits a channel");
  const Planes planes = LoadPlanes(bgr);
  const __m256i top_bits = _mm256_set1_epi16(0xF0);
  for (int half = 0; half < 2; ++half) {
    const __m256i red = Widen(planes.red, half);
    const __m256i green = Widen(planes.green, half);
    const __m256i blue = Widen(planes.blue, half);
    const __m256i cell = _mm256_or_si256(
        _mm256_or_si256(
            _mm256_slli_epi16(_mm256_and_si256(red, top_bits), 4),
            _mm256_and_si256(green, top_bits)),
        _mm256_srli_epi16(blue, 4));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells + 16 * half), cell);
  }
}

// Up to kBlockPixels pixels, reading the whole block and one byte past it.
TARGET_AVX2 void SearchBlock(const SearchPalette& palette,
                                    const CellCandidates& cells,
                                    const FineCellGroups& fine,
                                    const std::uint8_t* bgr, std::size_t count,
                                    std::uint8_t* indexes) {
  static_assert(kBlockPixels == 2 * kLanes, "two batches a block");
  std::uint16_t cell_of[kBlockPixels];
  FineCellsOf32Pixels(bgr, cell_of);
  FineCellsOf32Pixels(bgr + kBatchBytes, cell_of + kLanes);
  const CandidateGroup* groups[kBlockPixels];
  int group_count[kBlockPixels];
  for (std::size_t i = 0; i < count; ++i) {
    const int cell = cell_of[i];
    groups[i] = &fine.groups[fine.first[cell]];
    group_count[i] = fine.count[cell];
    _mm_prefetch(reinterpret_cast<const char*>(groups[i]), _MM_HINT_T0);
  }
  // Byte 0 of the pixel in every byte, then byte 1, then byte 2.
  const __m128i blue_bytes = _mm_set1_epi8(0);
  const __m128i green_bytes = _mm_set1_epi8(1);
  const __m128i red_bytes = _mm_set1_epi8(2);
  for (std::size_t i = 0; i < count; ++i) {
    std::int32_t word;
    std::memcpy(&word, bgr + 3 * i, sizeof word);
    const __m128i pixel = _mm_cvtsi32_si128(word);
    const __m128i red = _mm_shuffle_epi8(pixel, red_bytes);
    const __m128i green = _mm_shuffle_epi8(pixel, green_bytes);
    const __m128i blue = _mm_shuffle_epi8(pixel, blue_bytes);
    __m128i keys = GroupKeys(groups[i][0], red, green, blue);
    for (int group = 1; group < group_count[i]; ++group) {
      keys = _mm_min_epu16(keys, GroupKeys(groups[i][group], red, green, blue));
    }
    const int least = _mm_cvtsi128_si32(_mm_minpos_epu16(keys)) & 0xFFFF;
    if ((least >> 8) == 255) {
      // Nothing nearer than 255: exactly, against its cell's candidates.
      IndexBgrPixelsPlain(palette, cells.Of(CellOf(bgr + 3 * i)), bgr + 3 * i,
                          1, &indexes[i]);
    } else {
      indexes[i] = static_cast<std::uint8_t>(least);
    }
  }
}

}  // namespace

// The C library has read the processor's features when the program
// started, and tells them without a cpuid: in a virtual machine each cpuid
// is a trap of some microseconds into the hypervisor, which every run of a
// small picture would pay.
#ifdef CPU_FEATURE_ACTIVE
bool CpuHasAvx2() { return CPU_FEATURE_ACTIVE(AVX2); }
#else
// Elsewhere asked of the processor directly, in three cpuid instructions:
// the compiler's own check first reads a dozen of its leaves.
bool CpuHasAvx2() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid(1, eax, ebx, ecx, edx);
  // The system saves the registers' upper halves (OSXSAVE, then XCR0's
  // SSE and AVX state bits), and the processor has AVX.
  constexpr unsigned kOsxsaveAndAvx = (1u << 27) | (1u << 28);
  if ((ecx & kOsxsaveAndAvx) != kOsxsaveAndAvx) return false;
  unsigned xcr0 = 0, xcr0_high = 0;
  __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
  constexpr unsigned kSseAndAvxState = 0x6;
  if ((xcr0 & kSseAndAvxState) != kSseAndAvxState) return false;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  return (ebx & (1u << 5)) != 0;  // AVX2
}
#endif

TARGET_AVX2 KernelWork IndexBgrPixelsAvx2(const SearchPalette& palette,
                                                 EntryList list,
                                                 const std::uint8_t* bgr,
                                                 std::size_t count,
                                                 std::uint8_t* indexes) {
  KernelWork work;
  std::size_t done = 0;
  for (; done + kLanes <= count; done += kLanes) {
    const __m256i index = SearchBatch(palette, list, LoadPlanes(bgr + 3 * done),
                                      _mm256_set1_epi8(-1), &work);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(indexes + done), index);
  }
  const std::size_t rest = count - done;
  if (rest == 0) return work;
  std::uint8_t tail[kBatchBytes] = {};
  std::memcpy(tail, bgr + 3 * done, 3 * rest);
  const __m256i lane_numbers = _mm256_setr_epi8(
      0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
      21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  const __m256i used = _mm256_cmpgt_epi8(
      _mm256_set1_epi8(static_cast<char>(rest)), lane_numbers);
  std::uint8_t tail_indexes[kLanes];
  _mm256_storeu_si256(
      reinterpret_cast<__m256i*>(tail_indexes),
      SearchBatch(palette, list, LoadPlanes(tail), used, &work));
  std::memcpy(indexes + done, tail_indexes, rest);
  return work;
}

TARGET_AVX2 void IndexBgrPixelsByFineCellsAvx2(
    const SearchPalette& palette, const CellCandidates& cells,
    const FineCellGroups& fine, const std::uint8_t* bgr, std::size_t count,
    std::uint8_t* indexes) {
  std::size_t done = 0;
  // The byte past a block can be read while a pixel follows it.
  for (; count - done > kBlockPixels; done += kBlockPixels) {
    SearchBlock(palette, cells, fine, bgr + 3 * done, kBlockPixels,
                indexes + done);
  }
  std::uint8_t last[3 * kBlockPixels + 1] = {};
  std::memcpy(last, bgr + 3 * done, 3 * (count - done));
  SearchBlock(palette, cells, fine, last, count - done, indexes + done);
}

#endif  // SEARCH_HAVE_X86_KERNELS
