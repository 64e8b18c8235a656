// AVX2 line encoder: eight groups (24 bytes to 32 characters) per step, two
// steps per line; the second starts at byte 21 and overlaps the first by one
// group, so that nothing is read or written outside the line.
#include <immintrin.h>

#include "avx2.h"
#include "lines.h"
#include "target_region.h"

ZEF_TARGET_BEGIN(AVX2_TARGET)
#include "encode_lanes.h"

namespace {

struct ops256 {
  static __m256i set8(int v) { return _mm256_set1_epi8(char(v)); }
  static __m256i set32(int v) { return _mm256_set1_epi32(v); }
  static __m256i and_(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
  static __m256i or_(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
  static __m256i add8(__m256i a, __m256i b) { return _mm256_add_epi8(a, b); }
  static __m256i sub8(__m256i a, __m256i b) { return _mm256_sub_epi8(a, b); }
  static __m256i mulhi(__m256i a, __m256i b) { return _mm256_mulhi_epu16(a, b); }
  static __m256i mullo(__m256i a, __m256i b) { return _mm256_mullo_epi16(a, b); }
};

// Twelve bytes for each 128-bit lane, loaded from two addresses.
inline __m256i load_lanes(const unsigned char* low, const unsigned char* high) {
  __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
  __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(l), h, 1);
}

inline void encode_32(__m256i in, __m256i spread, char* dst) {
  __m256i v = sixbit_values<__m256i, ops256>(_mm256_shuffle_epi8(in, spread));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), sixbit_chars<__m256i, ops256>(v));
}

} // namespace

void encode_lines_avx2(const unsigned char* src, size_t blocks, char* dst) {
  const __m256i from0 = _mm256_broadcastsi128_si256(spread_lane(0));
  // The high lane of the second step is loaded from byte 29 (bytes 29..44) so
  // that it does not read past the block; its twelve bytes start at offset 4.
  const __m256i from0_4 = _mm256_setr_m128i(spread_lane(0), spread_lane(4));
  for (size_t b = 0; b < blocks; ++b, src += line_bytes, dst += full_line_chars) {
    dst[0] = full_line_count;
    encode_32(load_lanes(src, src + 12), from0, dst + 1);         // bytes 0..23
    encode_32(load_lanes(src + 21, src + 29), from0_4, dst + 29); // bytes 21..44
    dst[full_line_chars - 2] = section_line_end[0];
    dst[full_line_chars - 1] = section_line_end[1];
  }
}
ZEF_TARGET_END
