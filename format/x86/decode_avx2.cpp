// AVX2 line decoder. Runs of full lines go several at a time: each line's 60
// data characters in two loads (characters 0..31 and 28..59, eight groups
// each, one group read twice), so that no load carries a line end and every
// vector operation works on data. The line ends and the next counts are
// checked by plain loads and compares, which leave the vector ports to the
// decoding; the data characters of all the lines are checked at once, by the
// smallest of them. The 6-bit values are joined by two multiply-adds, the
// bytes gathered within each 128-bit lane, and each lane stored by itself
// (the upper one straight from the register), where a permute across lanes
// would take a shuffle the decoding needs. Single lines, short lines and
// lines too near the end of the text take the steps of decode_steps.h.
#include <immintrin.h>

#include "avx2.h"
#include "lines.h"
#include "sixbit.h"
#include "target_region.h"

ZEF_TARGET_BEGIN(AVX2_TARGET)
#include "decode_steps.h"

namespace {

struct avx2_lanes {
  using reg = __m256i;
  static constexpr size_t width = 32;
  const __m256i lf = _mm256_set1_epi8('\n'), blank = _mm256_set1_epi8(' ');
  const __m256i low6 = _mm256_set1_epi8(0x3f), all = _mm256_set1_epi8(-1);
  const __m256i none = _mm256_setzero_si256();
  const __m256i control_max = _mm256_set1_epi8(char(text_control_max));
  const __m256i join2 = _mm256_set1_epi32(join_pairs), join4 = _mm256_set1_epi32(join_halves);
  const __m256i gather = _mm256_broadcastsi128_si256(
      _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
  const __m256i pack = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  const __m256i index_lo =
      _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                       22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  const __m256i index[2] = {index_lo, _mm256_add_epi8(index_lo, _mm256_set1_epi8(32))};

  // Written out, so that g++ builds it inside the target region (it would
  // make the implicit one where the driver is instantiated, past the region).
  avx2_lanes() {}

  static __m256i load(const char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static void store(unsigned char* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  }
  unsigned line_feeds(__m256i v) const {
    return unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lf)));
  }
  // The saturating subtraction leaves zero exactly where a character is at
  // most text_control_max.
  unsigned controls(__m256i v) const {
    return unsigned(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_subs_epu8(v, control_max), none)));
  }
  __m256i splat(unsigned k) const { return _mm256_set1_epi8(char(k)); }
  __m256i below(__m256i count, size_t j) const { return _mm256_cmpgt_epi8(count, index[j]); }

  // Eight groups' values (zero where not present) to their 24 bytes, twelve
  // at the front of each lane.
  __m256i lane_bytes(__m256i values) const {
    __m256i groups = _mm256_madd_epi16(_mm256_maddubs_epi16(values, join2), join4);
    return _mm256_shuffle_epi8(groups, gather);
  }

  // 32 characters (eight groups) to 24 bytes at the front of the register.
  __m256i decode(__m256i chars, __m256i present) const {
    __m256i values =
        _mm256_and_si256(_mm256_and_si256(_mm256_sub_epi8(chars, blank), low6), present);
    return _mm256_permutevar8x32_epi32(lane_bytes(values), pack);
  }
};

// Full lines per step of full_lines and clean_lines.
constexpr size_t lines_per_step = 4;

struct avx2_steps : register_steps<avx2_lanes> {
  static constexpr size_t many = lines_per_step;
  // The last line is read up to 64 characters past its count (the plain
  // load of its line end), as a single line is.
  static constexpr size_t many_text = (many - 1) * (full_line_chars - 1) + 1 + reach;
  // The last line's stores reach 4 bytes past its 45.
  static constexpr size_t many_room = (many - 1) * line_bytes + reach;

  // One more than text_control_max in every byte: subtracting a character
  // from it with saturation leaves zero unless the character is at most
  // text_control_max.
  const __m256i above_controls = _mm256_set1_epi8(char(text_control_max + 1));

  avx2_steps() {}

  // The bytes of eight groups of characters, twelve from each lane, stored
  // at dst (16 bytes written from each lane).
  void store_lanes(__m256i chars, unsigned char* dst) const {
    __m256i bytes = lane_bytes(_mm256_and_si256(_mm256_sub_epi8(chars, blank), low6));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 12), _mm256_extracti128_si256(bytes, 1));
  }

  // Lines of `line` characters from the data of the first at chars: each
  // one's 60 data characters above text_control_max, its line end (LF or
  // CR LF) right after them and, for all but the last, the next count "M"
  // right after that. Each line's data is loaded as characters 0..31 and
  // 28..59; the line ends are read by plain loads.
  template <size_t line> bool lines_above_controls(const char* chars, unsigned char* dst) const {
    __m256i head[many], tail[many], smallest = all;
    unsigned wrong = 0;
    // Unrolled at every optimisation level, so that the lines stay in
    // registers (g++ -O2 keeps the loops and their arrays in memory
    // otherwise, at half the speed).
#pragma GCC unroll 8
    for (size_t i = 0; i < many; ++i) {
      const char* at = chars + i * line;
      head[i] = load(at);
      tail[i] = load(at + 28);
      smallest = _mm256_min_epu8(smallest, _mm256_min_epu8(head[i], tail[i]));
      wrong |= line_end_differs<line>(at + 60, i + 1 < many);
    }
    __m256i controls = _mm256_subs_epu8(above_controls, smallest);
    if (wrong != 0 || !_mm256_testz_si256(controls, controls)) return false;
#pragma GCC unroll 8
    for (size_t i = 0; i < many; ++i) {
      store_lanes(head[i], dst + i * line_bytes);
      store_lanes(tail[i], dst + i * line_bytes + 21);
    }
    return true;
  }

  bool full_lines(const char* chars, unsigned char* dst) const {
    return lines_above_controls<full_line_chars - 1>(chars, dst);
  }

  template <size_t line> bool clean_lines(const char* chars, unsigned char* dst) const {
    return lines_above_controls<line>(chars, dst);
  }
};

} // namespace

size_t decode_lines_avx2(const char* text, size_t len, unsigned char* out, size_t room,
                         size_t* used) {
  return decode_lines_with<avx2_steps>(text, len, out, room, used);
}

size_t decode_full_lines_avx2(const char* text, size_t len, unsigned char* out, size_t room,
                              size_t* used) {
  return decode_full_lines_with<avx2_steps>(text, len, out, room, used);
}
ZEF_TARGET_END
