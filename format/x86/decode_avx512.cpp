// AVX-512 line decoder: a line is decoded in one register of 64 characters:
// the positions the line does not reach are zeroed (blank restoration), the
// 6-bit values joined by two multiply-adds and the bytes gathered by one
// permute. Masked loads let it decode lines up to the very end of the text.
// Runs of full lines go four at a time: the checks of the four lines are
// joined into one test, and two-register byte permutes (VBMI) gather the 180
// bytes of the four lines straight into three stores, so that no store is
// spent on a line's 45 bytes alone.
#include <immintrin.h>

#include "avx512.h"
#include "lines.h"
#include "sixbit.h"
#include "target_region.h"

ZEF_TARGET_BEGIN(AVX512_TARGET)
#include "decode_lines.h"

namespace {

// Full lines per step of full_lines.
constexpr unsigned lines_per_step = 4;

// Where byte b of a line stands among its joined groups: the group's 24 bits
// fill the low three bytes of its 32-bit lane, most significant first.
constexpr unsigned char group_byte(unsigned b) {
  return static_cast<unsigned char>(4 * (b / 3) + 2 - b % 3);
}

struct byte_tables {
  alignas(64) unsigned char gather[64]; // three bytes out of each 32-bit group
  // Store r of a step takes its 64 bytes from the groups of lines r (indexes
  // 0..63) and r + 1 (64..127); past the last line's bytes, anything.
  alignas(64) unsigned char gather_two[lines_per_step - 1][64];
};

constexpr byte_tables make_tables() {
  byte_tables t{};
  for (unsigned b = 0; b < line_bytes; ++b)
    t.gather[b] = group_byte(b);
  for (unsigned r = 0; r + 1 < lines_per_step; ++r)
    for (unsigned j = 0; j < 64; ++j) {
      size_t at = 64 * r + j, line = at / line_bytes;
      if (line < lines_per_step)
        t.gather_two[r][j] =
            static_cast<unsigned char>((line - r) * 64 + group_byte(unsigned(at % line_bytes)));
    }
  return t;
}

constexpr byte_tables tables = make_tables();

// The loops over a step's lines carry "#pragma GCC unroll": unrolled at every
// optimisation level, the lines stay in registers (g++ -O2 keeps the loops
// and their arrays in memory otherwise, at half the speed).
struct avx512_steps {
  static constexpr size_t many = lines_per_step;
  // The last line's 64 characters are loaded from its data characters.
  static constexpr size_t many_text = (many - 1) * (full_line_chars - 1) + 1 + reach;
  static constexpr size_t many_room = (many * line_bytes + 63) / 64 * 64;

  const __m512i gather = _mm512_load_si512(tables.gather);
  const __m512i lf = _mm512_set1_epi8('\n'), blank = _mm512_set1_epi8(' ');
  // A line feed in every place but 61, which holds the next line's count.
  const __m512i frame = _mm512_mask_set1_epi8(lf, __mmask64{1} << 61, full_line_count);
  const __m512i low6 = _mm512_set1_epi8(0x3f);
  const __m512i control_max = _mm512_set1_epi8(char(text_control_max));
  const __m512i join2 = _mm512_set1_epi32(join_pairs), join4 = _mm512_set1_epi32(join_halves);

  // Written out, so that g++ builds it inside the target region (it would
  // make the implicit one where the driver is instantiated, past the region).
  avx512_steps() {}

  // (c - 0x20) mod 64, the character mapping, is (c xor 0x20) mod 64 (adding
  // or taking 32 flips bit 5 only): one three-input logic instruction.
  __m512i values(__m512i chars) const {
    return _mm512_ternarylogic_epi32(chars, blank, low6, 0x28); // (a ^ b) & c
  }

  // Values (zero where not present) to joined groups, 24 bits in each
  // 32-bit lane.
  __m512i join(__m512i values) const {
    return _mm512_madd_epi16(_mm512_maddubs_epi16(values, join2), join4);
  }

  // Values (zero where not present) to bytes, stored at dst.
  void store_bytes(__m512i values, unsigned char* dst) const {
    _mm512_storeu_si512(dst, _mm512_permutexvar_epi8(gather, join(values)));
  }

  // Lines i = 0..3 start at chars + 62 i. In the 64 characters loaded
  // there, the line feed must stand at 60 and nowhere before, and, for every
  // line but the last, the next line's count "M" at 61: one comparison with
  // a line feed in every place but 61 finds both.
  bool full_lines(const char* chars, unsigned char* dst) const {
    const __mmask64 lf_at_60 = __mmask64{1} << 60, count_at_61 = __mmask64{1} << 61;
    const __mmask64 first61 = (lf_at_60 << 1) - 1, first62 = (count_at_61 << 1) - 1;
    __m512i v[many];
    __mmask64 wrong = 0;
#pragma GCC unroll 8
    for (unsigned i = 0; i < many; ++i) {
      v[i] = _mm512_loadu_si512(chars + i * (full_line_chars - 1));
      if (i + 1 < many)
        wrong |= _mm512_mask_cmpeq_epi8_mask(first62, v[i], frame) ^ (lf_at_60 | count_at_61);
      else
        wrong |= _mm512_mask_cmpeq_epi8_mask(first61, v[i], lf) ^ lf_at_60;
    }
    if (wrong) return false;
    store_lines(v, dst);
    return true;
  }

  // The same on the text as it arrived: lines of `line` characters, ending
  // in LF at 60 or in CR LF at 60 and 61, the next line's count after that,
  // and no character up to text_control_max among the 60 data characters.
  // The data characters of the four lines are checked at once, by the
  // smallest of them, and the line ends by plain loads: a mask compare per
  // line would keep the port the permutes need.
  template <size_t line> bool clean_lines(const char* chars, unsigned char* dst) const {
    static_assert(line == full_line_chars - 1 || line == full_line_chars);
    const __mmask64 data = (__mmask64{1} << 60) - 1;
    __m512i v[many], smallest = _mm512_set1_epi8(-1);
    unsigned wrong = 0;
#pragma GCC unroll 8
    for (unsigned i = 0; i < many; ++i) {
      v[i] = _mm512_loadu_si512(chars + i * line);
      smallest = _mm512_mask_min_epu8(smallest, data, smallest, v[i]);
      wrong |= line_end_differs<line>(chars + i * line + 60, i + 1 < many);
    }
    if (wrong != 0 || _mm512_cmple_epu8_mask(smallest, control_max) != 0) return false;
    store_lines(v, dst);
    return true;
  }

  // The bytes of `many` full lines, their data characters loaded in v.
  void store_lines(const __m512i* v, unsigned char* dst) const {
    __m512i groups[many];
#pragma GCC unroll 8
    for (unsigned i = 0; i < many; ++i)
      groups[i] = join(values(v[i]));
#pragma GCC unroll 8
    for (unsigned r = 0; r + 1 < many; ++r) {
      __m512i index = _mm512_load_si512(tables.gather_two[r]);
      _mm512_storeu_si512(dst + 64 * r, _mm512_permutex2var_epi8(groups[r], index, groups[r + 1]));
    }
  }

  // The line feed of a full line is at position 60.
  bool full_line(const char* chars, unsigned char* dst) const {
    const __mmask64 first61 = (__mmask64{1} << 61) - 1, lf_at_60 = __mmask64{1} << 60;
    __m512i v = _mm512_loadu_si512(chars);
    if ((_mm512_cmpeq_epi8_mask(v, lf) & first61) != lf_at_60) return false;
    store_bytes(values(v), dst);
    return true;
  }

  // No character up to text_control_max among the 60 data characters.
  bool clean_line(const char* chars, unsigned char* dst) const {
    const __mmask64 data = (__mmask64{1} << 60) - 1;
    __m512i v = _mm512_loadu_si512(chars);
    if (_mm512_mask_cmple_epu8_mask(data, v, control_max)) return false;
    store_bytes(values(v), dst);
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

size_t decode_full_lines_avx512(const char* text, size_t len, unsigned char* out, size_t room,
                                size_t* used) {
  return decode_full_lines_with<avx512_steps>(text, len, out, room, used);
}
ZEF_TARGET_END
