// AVX2 line decoder: a line is decoded in two registers of 32 characters
// (eight groups each) by the steps of decode_steps.h; the 6-bit values are
// joined by two multiply-adds, and the bytes gathered within each lane and
// then across lanes. Lines too near the end of the text for two full loads
// go to decode_line.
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

  // 32 characters (eight groups) to 24 bytes at the front of the register.
  __m256i decode(__m256i chars, __m256i present) const {
    __m256i values =
        _mm256_and_si256(_mm256_and_si256(_mm256_sub_epi8(chars, blank), low6), present);
    __m256i groups = _mm256_madd_epi16(_mm256_maddubs_epi16(values, join2), join4);
    return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, gather), pack);
  }
};

} // namespace

size_t decode_lines_avx2(const char* text, size_t len, unsigned char* out, size_t room,
                         size_t* used) {
  return decode_lines_with<register_steps<avx2_lanes>>(text, len, out, room, used);
}

size_t decode_full_lines_avx2(const char* text, size_t len, unsigned char* out, size_t room,
                              size_t* used) {
  return decode_full_lines_with<register_steps<avx2_lanes>>(text, len, out, room, used);
}
ZEF_TARGET_END
