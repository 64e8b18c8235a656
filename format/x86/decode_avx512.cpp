// AVX-512 line decoder: a line is decoded in one register of 64 characters:
// the positions the line does not reach are zeroed (blank restoration), the
// 6-bit values joined by two multiply-adds and the bytes gathered by one
// permute. Masked loads let it decode lines up to the very end of the text.
#include <immintrin.h>

#include "avx512.h"
#include "lines.h"
#include "sixbit.h"
#include "target_region.h"

ZEF_TARGET_BEGIN(AVX512_TARGET)
#include "decode_lines.h"

namespace {

struct byte_tables {
  alignas(64) unsigned char gather[64]; // three bytes out of each 32-bit group
};

constexpr byte_tables make_tables() {
  byte_tables t{};
  for (unsigned g = 0; g < 16; ++g)
    for (unsigned j = 0; j < 3; ++j)
      t.gather[3 * g + j] = static_cast<unsigned char>(4 * g + 2 - j);
  return t;
}

constexpr byte_tables tables = make_tables();

struct avx512_steps {
  const __m512i gather = _mm512_load_si512(tables.gather);
  const __m512i lf = _mm512_set1_epi8('\n'), blank = _mm512_set1_epi8(' ');
  const __m512i low6 = _mm512_set1_epi8(0x3f);
  const __m512i join2 = _mm512_set1_epi32(join_pairs), join4 = _mm512_set1_epi32(join_halves);

  // Written out, so that g++ builds it inside the target region (it would
  // make the implicit one where the driver is instantiated, past the region).
  avx512_steps() {}

  // Values (zero where not present) to bytes, stored at dst.
  void store_bytes(__m512i values, unsigned char* dst) const {
    __m512i groups = _mm512_madd_epi16(_mm512_maddubs_epi16(values, join2), join4);
    _mm512_storeu_si512(dst, _mm512_permutexvar_epi8(gather, groups));
  }

  // The line feed of a full line is at position 60.
  bool full_line(const char* chars, unsigned char* dst) const {
    const __mmask64 first61 = (__mmask64{1} << 61) - 1, lf_at_60 = __mmask64{1} << 60;
    __m512i v = _mm512_loadu_si512(chars);
    if ((_mm512_cmpeq_epi8_mask(v, lf) & first61) != lf_at_60) return false;
    store_bytes(_mm512_and_si512(_mm512_sub_epi8(v, blank), low6), dst);
    return true;
  }

  size_t short_line(const char* chars, size_t after, unsigned char* dst) const {
    __mmask64 loaded = after >= reach ? ~__mmask64{0} : (__mmask64{1} << after) - 1;
    __m512i v = _mm512_maskz_loadu_epi8(loaded, chars);
    __mmask64 lfs = _mm512_mask_cmpeq_epi8_mask(loaded, v, lf);
    if (lfs == 0) return reach;
    unsigned k = unsigned(_tzcnt_u64(lfs));
    __mmask64 present = (__mmask64{1} << k) - 1;
    store_bytes(_mm512_and_si512(_mm512_maskz_sub_epi8(present, v, blank), low6), dst);
    return k;
  }
};

} // namespace

size_t decode_lines_avx512(const char* text, size_t len, unsigned char* out, size_t room,
                           size_t* used) {
  return decode_lines_with<avx512_steps>(text, len, out, room, used);
}
ZEF_TARGET_END
