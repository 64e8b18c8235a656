// SSSE3 line decoder: a data line of up to 45 bytes whose line feed lies
// within the 64 characters after its count character is decoded in four
// registers of 16 characters: the positions the line does not reach are
// zeroed (blank restoration), the 6-bit values joined by two multiply-adds and
// the twelve bytes of each register gathered to its front. Other lines, and
// lines too near the end of the text for four full loads, go through the
// scalar decode_line.
#include <immintrin.h>

#include "kernels.h"
#include "sixbit.h"

namespace {

constexpr size_t reach = decode_room_min;

struct consts {
  __m128i lf, blank, low6, join2, join4, gather;
  __m128i index[4];
};

// 16 characters (four groups) to 12 bytes at the front of the register.
inline __m128i decode_16(__m128i chars, __m128i present, const consts& c) {
  __m128i values = _mm_and_si128(_mm_and_si128(_mm_sub_epi8(chars, c.blank), c.low6), present);
  __m128i groups = _mm_madd_epi16(_mm_maddubs_epi16(values, c.join2), c.join4);
  return _mm_shuffle_epi8(groups, c.gather);
}

inline __m128i load(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline unsigned line_feeds(__m128i v, const consts& c) {
  return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c.lf)));
}

// Stores the 12 bytes of each of the four registers one after another (the
// last store writes 4 bytes past them, within the room of 64).
inline void store_48(unsigned char* out, const __m128i* bytes) {
  for (int j = 0; j < 4; ++j)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12 * j), bytes[j]);
}

} // namespace

size_t decode_lines_ssse3(const char* text, size_t len, unsigned char* out, size_t room,
                          size_t* used) {
  consts c = {_mm_set1_epi8('\n'),
              _mm_set1_epi8(' '),
              _mm_set1_epi8(0x3f),
              _mm_set1_epi32(0x01400140),
              _mm_set1_epi32(0x00011000),
              _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1),
              {}};
  for (int j = 0; j < 4; ++j)
    c.index[j] = _mm_add_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                              _mm_set1_epi8(char(16 * j)));
  const __m128i all = _mm_set1_epi8(-1);
  const char *p = text, *end = text + len;
  size_t made = 0;
  while (p < end) {
    // Full lines, the usual case: count "M", 60 data characters and the line
    // feed (at position 12 of the fourth register). The address of the next
    // line does not wait for the search for the line feed.
    while (size_t(end - p) > reach && room - made >= reach && *p == 'M') {
      __m128i v[4] = {load(p + 1), load(p + 17), load(p + 33), load(p + 49)};
      if ((line_feeds(v[0], c) | line_feeds(v[1], c) | line_feeds(v[2], c)) != 0 ||
          (line_feeds(v[3], c) & 0x1fffu) != 1u << 12)
        break;
      __m128i bytes[4];
      for (int j = 0; j < 4; ++j)
        bytes[j] = decode_16(v[j], all, c);
      store_48(out + made, bytes);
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
    __m128i v[4] = {};
    if (n <= line_bytes && size_t(end - p) > reach) {
      for (int j = 0; j < 4; ++j) {
        v[j] = load(p + 1 + 16 * j);
        lfs |= static_cast<unsigned long long>(line_feeds(v[j], c)) << (16 * j);
      }
    }
    if (lfs == 0) {
      const char* at = static_cast<const char*>(__builtin_memchr(p, '\n', size_t(end - p)));
      if (!at) break;
      made += decode_line(p, size_t(at - p), out + made);
      p = at + 1;
      continue;
    }
    unsigned k = unsigned(__builtin_ctzll(lfs)); // data characters on the line
    __m128i count = _mm_set1_epi8(char(k));
    __m128i bytes[4];
    for (int j = 0; j < 4; ++j)
      bytes[j] = decode_16(v[j], _mm_cmpgt_epi8(count, c.index[j]), c);
    store_48(out + made, bytes);
    made += n;
    p += k + 2;
  }
  *used = size_t(p - text);
  return made;
}
