// AVX2 line decoder: a data line of up to 45 bytes whose line feed lies
// within the 64 characters after its count character is decoded in two
// registers: the positions the line does not reach are zeroed (blank
// restoration), the 6-bit values joined by two multiply-adds, and the bytes
// gathered within each lane and then across lanes. Other lines, and lines
// too near the end of the text for two full loads, go through the scalar
// decode_line.
#include <immintrin.h>

#include "kernels.h"
#include "sixbit.h"

namespace {

constexpr size_t reach = decode_room_min;

struct consts {
  __m256i lf, blank, low6, join2, join4, gather, pack, index_lo, index_hi;
};

// 32 characters (eight groups) to 24 bytes at the front of the register.
inline __m256i decode_32(__m256i chars, __m256i present, const consts& c) {
  __m256i values =
      _mm256_and_si256(_mm256_and_si256(_mm256_sub_epi8(chars, c.blank), c.low6), present);
  __m256i groups = _mm256_madd_epi16(_mm256_maddubs_epi16(values, c.join2), c.join4);
  return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, c.gather), c.pack);
}

} // namespace

size_t decode_lines_avx2(const char* text, size_t len, unsigned char* out, size_t room,
                         size_t* used) {
  const __m128i lane = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const consts c = {
      _mm256_set1_epi8('\n'),
      _mm256_set1_epi8(' '),
      _mm256_set1_epi8(0x3f),
      _mm256_set1_epi32(0x01400140),
      _mm256_set1_epi32(0x00011000),
      _mm256_broadcastsi128_si256(lane),
      _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7),
      _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                       22, 23, 24, 25, 26, 27, 28, 29, 30, 31),
      _mm256_setr_epi8(32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50,
                       51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63),
  };
  const char *p = text, *end = text + len;
  size_t made = 0;
  const __m256i all = _mm256_set1_epi8(-1);
  while (p < end) {
    // Full lines, the usual case: count "M", 60 data characters and the line
    // feed. The address of the next line does not wait for the search for the
    // line feed, which only has to confirm it.
    while (size_t(end - p) > reach && room - made >= reach && *p == 'M') {
      __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
      __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 33));
      unsigned lfs_lo = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, c.lf)));
      unsigned lfs_hi = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, c.lf)));
      if (lfs_lo != 0 || (lfs_hi & ((1u << 29) - 1)) != 1u << 28) break;
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + made), decode_32(lo, all, c));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + made + 24), decode_32(hi, all, c));
      made += line_bytes;
      p += full_line_chars - 1;
    }
    if (p == end) break;
    if (*p == '\n') { // empty line
      ++p;
      continue;
    }
    size_t n = char_to_sixbit(*p);
    if (n == 0 || room - made < reach) break;
    unsigned long long lfs = 0;
    __m256i lo = _mm256_setzero_si256(), hi = lo;
    if (n <= line_bytes && size_t(end - p) > reach) {
      lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
      hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 33));
      lfs = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, c.lf))) |
            (static_cast<unsigned long long>(
                 unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, c.lf))))
             << 32);
    }
    if (lfs == 0) {
      const char* at = static_cast<const char*>(__builtin_memchr(p, '\n', size_t(end - p)));
      if (!at) break;
      made += decode_line(p, size_t(at - p), out + made);
      p = at + 1;
      continue;
    }
    unsigned k = unsigned(__builtin_ctzll(lfs)); // data characters on the line
    __m256i count = _mm256_set1_epi8(char(k));
    __m256i bytes_lo = decode_32(lo, _mm256_cmpgt_epi8(count, c.index_lo), c);
    __m256i bytes_hi = decode_32(hi, _mm256_cmpgt_epi8(count, c.index_hi), c);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + made), bytes_lo);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + made + 24), bytes_hi);
    made += n;
    p += k + 2;
  }
  *used = size_t(p - text);
  return made;
}
