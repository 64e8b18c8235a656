// AVX-512 line encoder (with the byte permutes of VBMI): a whole line in one
// register, by three byte operations. A permute lays the 45 bytes out so
// that every 64-bit lane holds whole the bits of the characters it writes:
// a group's three bytes in reverse order give its four 6-bit values each in
// one piece, and a lane's eight characters (the ends of two or three groups)
// need at most seven bytes. A multishift then cuts each character's value
// out of its lane in place, shifted one right for the count character, and
// one more permute maps values to characters through a 64-entry table while
// putting in the count and CR LF. A line of a run is one 64-byte store (its
// last byte falls on the next line's count, which that line writes over);
// the last line is a masked store of its 63 characters.
#include <immintrin.h>

#include "avx512.h"
#include "lines.h"
#include "sixbit.h"
#include "target_region.h"

ZEF_TARGET_BEGIN(AVX512_TARGET)

namespace {

// Character place j of a line (1..60 for data) is in 64-bit lane j / 8.
// Lane q holds the last byte of group 2q - 1 (for its last character, in
// place 8q), then groups 2q and 2q + 1, each as bytes 2, 1, 0.
struct byte_tables {
  alignas(64) unsigned char spread[64]; // byte of the block for each byte of the register
  alignas(64) unsigned char shifts[64]; // bit offset of each character's value in its lane
  alignas(64) unsigned char chars[64];  // sixbit_to_char of 0..63
  alignas(64) unsigned char frame[64];  // count character, CR LF
};

// Where group g starts among the laid-out bytes: in lane g / 2, after the
// byte kept for the last character of the group before (lane 0 keeps the
// place of the count character instead), at 1 for an even group and 4 for
// an odd one.
constexpr unsigned group_start(unsigned g) {
  return 8 * (g / 2) + (g % 2 == 0 ? 1 : 4);
}

constexpr byte_tables make_tables() {
  byte_tables t{};
  for (unsigned g = 0; g < 15; ++g)
    for (unsigned b = 0; b < 3; ++b)
      t.spread[group_start(g) + 2 - b] = static_cast<unsigned char>(3 * g + b);
  for (unsigned g = 1; g < 15; g += 2) // an odd group's last byte, for its last character
    t.spread[8 * ((g + 1) / 2)] = static_cast<unsigned char>(3 * g + 2);
  // In a group laid out as bytes 2, 1, 0 from lane bit s, its values stand
  // at bits s + 18 (first), s + 12, s + 6 and s (last).
  constexpr unsigned value_at[4] = {18, 12, 6, 0};
  for (unsigned c = 0; c < 60; ++c) {
    unsigned place = 1 + c, g = c / 4;
    bool kept = c % 4 == 3 && g % 2 == 1; // from the byte at the start of the next lane
    unsigned bit = kept ? 0 : 8 * (group_start(g) - 8 * (place / 8)) + value_at[c % 4];
    t.shifts[place] = static_cast<unsigned char>(bit);
  }
  for (unsigned v = 0; v < 64; ++v)
    t.chars[v] = static_cast<unsigned char>(sixbit_to_char(v));
  t.frame[0] = static_cast<unsigned char>(full_line_count);
  t.frame[full_line_chars - 2] = static_cast<unsigned char>(section_line_end[0]);
  t.frame[full_line_chars - 1] = static_cast<unsigned char>(section_line_end[1]);
  t.frame[full_line_chars] = static_cast<unsigned char>(full_line_count);
  return t;
}

constexpr byte_tables tables = make_tables();

inline __m512i load_table(const unsigned char* t) {
  return _mm512_load_si512(t);
}

} // namespace

void encode_lines_avx512(const unsigned char* src, size_t blocks, char* dst) {
  const __m512i spread = load_table(tables.spread), shifts = load_table(tables.shifts);
  const __m512i chars = load_table(tables.chars), frame = load_table(tables.frame);
  const __mmask64 block = (__mmask64{1} << line_bytes) - 1;
  const __mmask64 data = ((__mmask64{1} << (full_line_chars - 2)) - 1) & ~__mmask64{1};
  const __mmask64 line = (__mmask64{1} << full_line_chars) - 1;
  auto encode = [&](__m512i in) {
    __m512i values = _mm512_multishift_epi64_epi8(shifts, _mm512_permutexvar_epi8(spread, in));
    return _mm512_mask_permutexvar_epi8(frame, data, values, chars);
  };
  // A line with another after it loads 64 bytes (into the next block) and
  // stores 64 characters.
  size_t b = 0;
  for (; b + 1 < blocks; ++b, src += line_bytes, dst += full_line_chars) {
    __builtin_prefetch(dst + store_ahead, 1);
    _mm512_storeu_si512(dst, encode(_mm512_loadu_si512(src)));
  }
  if (b < blocks) _mm512_mask_storeu_epi8(dst, line, encode(_mm512_maskz_loadu_epi8(block, src)));
}
ZEF_TARGET_END
