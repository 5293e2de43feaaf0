// The batch search in 512-bit registers (AVX-512BW): 64 pixels at a time,
// one byte a channel.
//
// Distances are first summed with unsigned saturation in bytes, so that
// they stop at 255. That changes no result for a pixel whose nearest entry
// lies closer than 255: entries at 255 or more can never be strictly nearer
// than it. A pixel left at 255 has no entry closer than that, and its batch
// is searched again with exact distances in 16-bit lanes.
#include "pixdex/nearest_colour_kernels.h"

#ifdef PIXDEX_HAVE_X86_SEARCH

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#define PIXDEX_TARGET_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace {

constexpr std::size_t kLanes = 64;
constexpr std::size_t kBatchBytes = 3 * kLanes;
constexpr int kEntriesBetweenChecks = 8;

// Masks that keep every element: the masked forms of some operations are
// used because their unmasked forms start from an undefined register,
// which GCC 12 reports as a possibly uninitialised value.
constexpr __mmask16 kEvery32BitLane = 0xFFFF;
constexpr __mmask8 kEvery64BitLane = 0xFF;
constexpr __mmask8 kEvery64BitLaneOfAHalf = 0x0F;  // a 256-bit half
constexpr __mmask32 kEvery16BitLane = 0xFFFFFFFF;

struct Planes {
  __m512i blue;
  __m512i green;
  __m512i red;
};

// One channel's bytes from one piece of each quarter, in place.
template <int kChannel, int kPiece>
PIXDEX_TARGET_AVX512 __m512i ShufflePiece(__m512i piece) {
  static constexpr ShuffleControl kControl =
      DeinterleaveControl(kChannel, kPiece);
  return _mm512_shuffle_epi8(
      piece,
      _mm512_maskz_broadcast_i32x4(
          kEvery32BitLane,
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(kControl.data()))));
}

PIXDEX_TARGET_AVX512 __m128i Load16(const std::uint8_t* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// Piece 0, 1 or 2 of the four 16-pixel quarters of a batch: bytes
// 16 * piece to 16 * piece + 15 of quarter q in bits 128 q to 128 q + 127.
PIXDEX_TARGET_AVX512 __m512i LoadPiece(const std::uint8_t* bgr, int piece) {
  const std::uint8_t* first = bgr + 16 * piece;
  __m512i pieces = _mm512_castsi128_si512(Load16(first));
  pieces = _mm512_inserti32x4(pieces, Load16(first + 48), 1);
  pieces = _mm512_inserti32x4(pieces, Load16(first + 96), 2);
  return _mm512_inserti32x4(pieces, Load16(first + 144), 3);
}

template <int kChannel>
PIXDEX_TARGET_AVX512 __m512i GatherChannel(const __m512i pieces[3]) {
  return _mm512_or_si512(_mm512_or_si512(ShufflePiece<kChannel, 0>(pieces[0]),
                                         ShufflePiece<kChannel, 1>(pieces[1])),
                         ShufflePiece<kChannel, 2>(pieces[2]));
}

// 64 pixels of 3 bytes as three planes of 64 bytes, pixel k at byte k.
PIXDEX_TARGET_AVX512 Planes LoadPlanes(const std::uint8_t* bgr) {
  const __m512i pieces[3] = {LoadPiece(bgr, 0), LoadPiece(bgr, 1),
                             LoadPiece(bgr, 2)};
  return Planes{GatherChannel<0>(pieces), GatherChannel<1>(pieces),
                GatherChannel<2>(pieces)};
}

PIXDEX_TARGET_AVX512 __m512i Broadcast(const std::uint32_t& word) {
  return _mm512_set1_epi32(static_cast<int>(word));
}

PIXDEX_TARGET_AVX512 __m512i AbsoluteDifference8(__m512i a, __m512i b) {
  return _mm512_or_si512(_mm512_subs_epu8(a, b), _mm512_subs_epu8(b, a));
}

// Searches with byte distances saturated at 255. `best` starts at 255 for
// every pixel searched and at 0 for lanes past the end of the row.
PIXDEX_TARGET_AVX512 void SearchSaturated(const SearchPalette& palette,
                                          const Planes& pixels, __m512i* best,
                                          __m512i* index) {
  for (int first = 0; first < kSearchedEntries;
       first += kEntriesBetweenChecks) {
    const int end = std::min(first + kEntriesBetweenChecks, kSearchedEntries);
    for (int entry = first; entry < end; ++entry) {
      const __m512i distance = _mm512_adds_epu8(
          _mm512_adds_epu8(
              AbsoluteDifference8(pixels.red,
                                  Broadcast(palette.wide_red[entry])),
              AbsoluteDifference8(pixels.green,
                                  Broadcast(palette.wide_green[entry]))),
          AbsoluteDifference8(pixels.blue,
                              Broadcast(palette.wide_blue[entry])));
      const __mmask64 nearer = _mm512_cmplt_epu8_mask(distance, *best);
      *best = _mm512_min_epu8(*best, distance);
      *index = _mm512_mask_mov_epi8(*index, nearer,
                                    Broadcast(palette.wide_index[entry]));
    }
    if (_mm512_test_epi8_mask(*best, *best) == 0) return;
  }
}

// Pixels 0-31 (half 0) or 32-63 (half 1) of a batch in 16-bit lanes.
PIXDEX_TARGET_AVX512 __m512i Widen(__m512i plane, int half) {
  return _mm512_cvtepu8_epi16(
      half == 0
          ? _mm512_maskz_extracti64x4_epi64(kEvery64BitLaneOfAHalf, plane, 0)
          : _mm512_maskz_extracti64x4_epi64(kEvery64BitLaneOfAHalf, plane, 1));
}

PIXDEX_TARGET_AVX512 __m512i AbsoluteDifference16(__m512i a, __m512i b) {
  return _mm512_abs_epi16(_mm512_sub_epi16(a, b));
}

// 32 pixels with exact distances, 0 to 765.
PIXDEX_TARGET_AVX512 __m256i SearchExactHalf(const SearchPalette& palette,
                                             const Planes& pixels, int half) {
  const Planes wide{Widen(pixels.blue, half), Widen(pixels.green, half),
                    Widen(pixels.red, half)};
  __m512i best = _mm512_set1_epi16(kFarthest);
  __m512i index = _mm512_set1_epi16(kLastResortIndex);
  for (int entry = 0; entry < kSearchedEntries; ++entry) {
    const __m512i distance = _mm512_add_epi16(
        _mm512_add_epi16(
            AbsoluteDifference16(wide.red,
                                 _mm512_set1_epi16(palette.red[entry])),
            AbsoluteDifference16(wide.green,
                                 _mm512_set1_epi16(palette.green[entry]))),
        AbsoluteDifference16(wide.blue,
                             _mm512_set1_epi16(palette.blue[entry])));
    const __mmask32 nearer = _mm512_cmplt_epu16_mask(distance, best);
    best = _mm512_min_epu16(best, distance);
    index = _mm512_mask_mov_epi16(index, nearer,
                                  _mm512_set1_epi16(static_cast<short>(entry)));
  }
  return _mm512_maskz_cvtepi16_epi8(kEvery16BitLane, index);
}

PIXDEX_TARGET_AVX512 __m512i SearchExact(const SearchPalette& palette,
                                         const Planes& pixels) {
  return _mm512_maskz_inserti64x4(
      kEvery64BitLane,
      _mm512_castsi256_si512(SearchExactHalf(palette, pixels, 0)),
      SearchExactHalf(palette, pixels, 1), 1);
}

PIXDEX_TARGET_AVX512 __m512i SearchBatch(const SearchPalette& palette,
                                         const Planes& pixels, __m512i best) {
  __m512i index = _mm512_set1_epi8(static_cast<char>(kLastResortIndex));
  SearchSaturated(palette, pixels, &best, &index);
  if (_mm512_cmpeq_epi8_mask(best, _mm512_set1_epi8(-1)) != 0) {
    return SearchExact(palette, pixels);
  }
  return index;
}

}  // namespace

bool CpuHasAvx512bw() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw");
}

PIXDEX_TARGET_AVX512 void IndexBgrPixelsAvx512(const SearchPalette& palette,
                                               const std::uint8_t* bgr,
                                               std::size_t count,
                                               std::uint8_t* indexes) {
  std::size_t done = 0;
  for (; done + kLanes <= count; done += kLanes) {
    const __m512i index =
        SearchBatch(palette, LoadPlanes(bgr + 3 * done), _mm512_set1_epi8(-1));
    _mm512_storeu_si512(indexes + done, index);
  }
  const std::size_t rest = count - done;
  if (rest == 0) return;
  std::uint8_t tail[kBatchBytes] = {};
  std::memcpy(tail, bgr + 3 * done, 3 * rest);
  const __mmask64 used = (std::uint64_t{1} << rest) - 1;
  const __m512i index =
      SearchBatch(palette, LoadPlanes(tail),
                  _mm512_maskz_mov_epi8(used, _mm512_set1_epi8(-1)));
  _mm512_mask_storeu_epi8(indexes + done, used, index);
}

#endif  // PIXDEX_HAVE_X86_SEARCH
