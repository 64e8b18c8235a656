// SSSE3 line decoder: a line is decoded in four registers of 16 characters
// (four groups each) by the steps of decode_steps.h; the 6-bit values are
// joined by two multiply-adds and the twelve bytes of each register gathered
// to its front. Lines too near the end of the text for four full loads go to
// decode_line.
#include <immintrin.h>

#include "lines.h"
#include "sixbit.h"
#include "ssse3.h"
#include "target_region.h"

ZEF_TARGET_BEGIN(SSSE3_TARGET)
#include "decode_steps.h"

namespace {

struct ssse3_lanes {
  using reg = __m128i;
  static constexpr size_t width = 16;
  const __m128i lf = _mm_set1_epi8('\n'), blank = _mm_set1_epi8(' '), low6 = _mm_set1_epi8(0x3f);
  const __m128i join2 = _mm_set1_epi32(join_pairs), join4 = _mm_set1_epi32(join_halves);
  const __m128i gather = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m128i all = _mm_set1_epi8(-1), none = _mm_setzero_si128();
  const __m128i control_max = _mm_set1_epi8(char(text_control_max));
  __m128i index[4]; // the positions each register holds, 0..63

  ssse3_lanes() {
    for (int j = 0; j < 4; ++j)
      index[j] = _mm_add_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                              _mm_set1_epi8(char(16 * j)));
  }

  static __m128i load(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static void store(unsigned char* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  }
  unsigned line_feeds(__m128i v) const {
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
  }
  // The saturating subtraction leaves zero exactly where a character is at
  // most text_control_max.
  unsigned controls(__m128i v) const {
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(v, control_max), none)));
  }
  __m128i splat(unsigned k) const { return _mm_set1_epi8(char(k)); }
  __m128i below(__m128i count, size_t j) const { return _mm_cmpgt_epi8(count, index[j]); }

  // 16 characters (four groups) to 12 bytes at the front of the register.
  __m128i decode(__m128i chars, __m128i present) const {
    __m128i values = _mm_and_si128(_mm_and_si128(_mm_sub_epi8(chars, blank), low6), present);
    __m128i groups = _mm_madd_epi16(_mm_maddubs_epi16(values, join2), join4);
    return _mm_shuffle_epi8(groups, gather);
  }
};

} // namespace

size_t decode_lines_ssse3(const char* text, size_t len, unsigned char* out, size_t room,
                          size_t* used) {
  return decode_lines_with<register_steps<ssse3_lanes>>(text, len, out, room, used);
}

size_t decode_full_lines_ssse3(const char* text, size_t len, unsigned char* out, size_t room,
                               size_t* used) {
  return decode_full_lines_with<register_steps<ssse3_lanes>>(text, len, out, room, used);
}
ZEF_TARGET_END
