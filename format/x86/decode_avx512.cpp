// AVX-512 reading kernels (with the byte compress of VBMI2 and the byte
// permutes of VBMI).
//
// Lines: a data line of up to 45 bytes whose line feed lies within the 64
// characters after its count character is decoded in one register: the
// positions the line does not reach are zeroed (blank restoration), the
// 6-bit values are joined by two multiply-adds and the bytes gathered by one
// permute. Other lines (longer counts, long lines) go through the scalar
// decode_line.
//
// Carriage returns: 64 bytes at a time, kept bytes compressed to the front
// of a register and stored at the write position, which never passes the
// read position.
#include <immintrin.h>

#include "kernels.h"
#include "sixbit.h"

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

// Lines longer than this many characters after the count, or with a count
// above line_bytes, take the scalar path.
constexpr size_t reach = decode_room_min;

} // namespace

size_t decode_lines_avx512(const char* text, size_t len, unsigned char* out, size_t room,
                           size_t* used) {
  const __m512i gather = _mm512_load_si512(tables.gather);
  const __m512i lf = _mm512_set1_epi8('\n'), blank = _mm512_set1_epi8(' ');
  const __m512i low6 = _mm512_set1_epi8(0x3f);
  const __m512i join2 = _mm512_set1_epi32(0x01400140), join4 = _mm512_set1_epi32(0x00011000);
  const char *p = text, *end = text + len;
  size_t made = 0;
  while (p < end) {
    // Full lines, the usual case: count "M", 60 data characters and the line
    // feed. The address of the next line does not wait for the search for the
    // line feed, which only has to confirm it.
    const __mmask64 first61 = (__mmask64{1} << 61) - 1, lf_at_60 = __mmask64{1} << 60;
    while (size_t(end - p) > reach && room - made >= reach && *p == 'M') {
      __m512i chars = _mm512_loadu_si512(p + 1);
      if ((_mm512_cmpeq_epi8_mask(chars, lf) & first61) != lf_at_60) break;
      __m512i values = _mm512_and_si512(_mm512_sub_epi8(chars, blank), low6);
      __m512i groups = _mm512_madd_epi16(_mm512_maddubs_epi16(values, join2), join4);
      _mm512_storeu_si512(out + made, _mm512_permutexvar_epi8(gather, groups));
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
    size_t after = size_t(end - p - 1);
    __mmask64 loaded = after >= reach ? ~__mmask64{0} : (__mmask64{1} << after) - 1;
    __m512i chars = _mm512_maskz_loadu_epi8(loaded, p + 1);
    __mmask64 lfs = _mm512_mask_cmpeq_epi8_mask(loaded, chars, lf);
    if (n > line_bytes || lfs == 0) {
      const char* at = static_cast<const char*>(__builtin_memchr(p, '\n', size_t(end - p)));
      if (!at) break;
      made += decode_line(p, size_t(at - p), out + made);
      p = at + 1;
      continue;
    }
    unsigned k = unsigned(_tzcnt_u64(lfs)); // data characters on the line
    __mmask64 present = (__mmask64{1} << k) - 1;
    __m512i values = _mm512_and_si512(_mm512_maskz_sub_epi8(present, chars, blank), low6);
    __m512i groups = _mm512_madd_epi16(_mm512_maddubs_epi16(values, join2), join4);
    _mm512_storeu_si512(out + made, _mm512_permutexvar_epi8(gather, groups));
    made += n;
    p += k + 2;
  }
  *used = size_t(p - text);
  return made;
}

size_t drop_carriage_returns_avx512(unsigned char* b, size_t n) {
  const __m512i cr = _mm512_set1_epi8('\r');
  size_t w = 0, r = 0;
  for (; r + 64 <= n; r += 64) {
    __m512i v = _mm512_loadu_si512(b + r);
    __mmask64 keep = _mm512_cmpneq_epi8_mask(v, cr);
    _mm512_storeu_si512(b + w, _mm512_maskz_compress_epi8(keep, v));
    w += size_t(_mm_popcnt_u64(keep));
  }
  if (r < n) {
    __mmask64 tail = (__mmask64{1} << (n - r)) - 1;
    __m512i v = _mm512_maskz_loadu_epi8(tail, b + r);
    __mmask64 keep = _mm512_mask_cmpneq_epi8_mask(tail, v, cr);
    size_t kept = size_t(_mm_popcnt_u64(keep));
    _mm512_mask_storeu_epi8(b + w, (__mmask64{1} << kept) - 1, _mm512_maskz_compress_epi8(keep, v));
    w += kept;
  }
  return w;
}
