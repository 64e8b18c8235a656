// AVX-512 line encoder (with the byte permutes of VBMI): a whole line in one
// register. The 45 bytes are loaded under a mask, spread into groups, cut into
// 6-bit values by a multishift, mapped to characters by a 64-entry table
// lookup and framed with the count character and CR LF; one masked store
// writes the 63 characters of the line.
#include <immintrin.h>

#include "avx512.h"
#include "lines.h"
#include "sixbit.h"
#include "target_region.h"

ZEF_TARGET_BEGIN(AVX512_TARGET)

namespace {

struct byte_tables {
  alignas(64) unsigned char spread[64]; // [b1 b0 b2 b1] for each group
  alignas(64) unsigned char chars[64];  // sixbit_to_char of 0..63
  alignas(64) unsigned char shift[64];  // moves the characters one right
  alignas(64) unsigned char frame[64];  // count character, CR LF
};

constexpr byte_tables make_tables() {
  byte_tables t{};
  for (unsigned g = 0; g < 16; ++g) {
    t.spread[4 * g] = static_cast<unsigned char>(3 * g + 1);
    t.spread[4 * g + 1] = static_cast<unsigned char>(3 * g);
    t.spread[4 * g + 2] = static_cast<unsigned char>(3 * g + 2);
    t.spread[4 * g + 3] = static_cast<unsigned char>(3 * g + 1);
  }
  for (unsigned v = 0; v < 64; ++v) {
    t.chars[v] = static_cast<unsigned char>(sixbit_to_char(v));
    t.shift[v] = static_cast<unsigned char>(v == 0 ? 0 : v - 1);
  }
  t.frame[0] = static_cast<unsigned char>(full_line_count);
  t.frame[full_line_chars - 2] = static_cast<unsigned char>(section_line_end[0]);
  t.frame[full_line_chars - 1] = static_cast<unsigned char>(section_line_end[1]);
  return t;
}

constexpr byte_tables tables = make_tables();

inline __m512i load_table(const unsigned char* t) {
  return _mm512_load_si512(t);
}

} // namespace

void encode_lines_avx512(const unsigned char* src, size_t blocks, char* dst) {
  const __m512i spread = load_table(tables.spread), chars = load_table(tables.chars);
  const __m512i shift = load_table(tables.shift), frame = load_table(tables.frame);
  // Bit offsets of the four 6-bit values in each spread group, two groups per
  // 64-bit element.
  const __m512i offsets = _mm512_set1_epi64(0x3036242a1016040a);
  const __mmask64 block = (__mmask64{1} << line_bytes) - 1;
  const __mmask64 data = ((__mmask64{1} << (full_line_chars - 2)) - 1) & ~__mmask64{1};
  const __mmask64 line = (__mmask64{1} << full_line_chars) - 1;
  for (size_t b = 0; b < blocks; ++b, src += line_bytes, dst += full_line_chars) {
    __m512i in = _mm512_maskz_loadu_epi8(block, src);
    __m512i values = _mm512_multishift_epi64_epi8(offsets, _mm512_permutexvar_epi8(spread, in));
    __m512i text = _mm512_permutexvar_epi8(values, chars);
    __m512i out = _mm512_mask_permutexvar_epi8(frame, data, shift, text);
    _mm512_mask_storeu_epi8(dst, line, out);
  }
}
ZEF_TARGET_END
