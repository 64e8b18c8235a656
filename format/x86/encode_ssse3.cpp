// SSSE3 line encoder: four groups (12 bytes to 16 characters) per step, four
// steps per line (the loop of encode_steps.h, which the WebAssembly SIMD
// encoder shares).
#include <immintrin.h>

#include "lines.h"
#include "ssse3.h"
#include "target_region.h"

ZEF_TARGET_BEGIN(SSSE3_TARGET)
#include "encode_lanes.h"
#include "encode_steps.h"

namespace {

struct ops128 {
  static __m128i set8(int v) { return _mm_set1_epi8(char(v)); }
  static __m128i set32(int v) { return _mm_set1_epi32(v); }
  static __m128i and_(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
  static __m128i or_(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
  static __m128i add8(__m128i a, __m128i b) { return _mm_add_epi8(a, b); }
  static __m128i sub8(__m128i a, __m128i b) { return _mm_sub_epi8(a, b); }
  static __m128i mulhi(__m128i a, __m128i b) { return _mm_mulhi_epu16(a, b); }
  static __m128i mullo(__m128i a, __m128i b) { return _mm_mullo_epi16(a, b); }
};

struct ssse3_step {
  const __m128i from0 = spread_lane(0), from4 = spread_lane(4);

  // Written out, so that g++ builds it inside the target region (it would
  // make the implicit one where the loop is instantiated, past the region).
  ssse3_step() {}

  void encode_16(const unsigned char* src, __m128i spread, char* dst) const {
    __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    __m128i v = sixbit_values<__m128i, ops128>(_mm_shuffle_epi8(in, spread));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), sixbit_chars<__m128i, ops128>(v));
  }
};

} // namespace

void encode_lines_ssse3(const unsigned char* src, size_t blocks, char* dst) {
  encode_lines_with<ssse3_step>(src, blocks, dst);
}
ZEF_TARGET_END
