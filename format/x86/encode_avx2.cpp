// AVX2 line encoder: one group (three bytes, four characters) in each 32-bit
// lane, eight groups to a register, two registers to a line. Within a run of
// lines the first register takes groups 0..7 and the second groups 8..14
// with the line's end in its last lane: CR LF and the next line's count
// come out of the character mapping, so that a line is two plain stores and
// nothing else. Each register is one 32-byte load that starts four bytes
// before the twelve bytes of its low lane, so that its high lane holds the
// next twelve at offset 0 and no insert across lanes is needed; those loads
// reach four bytes before the line and seven past it. The first and the
// last line, where that would be outside the block, load each lane by
// itself and split the line as groups 0..7 and 7..14.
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

// The character mapping of encode_lanes.h, ((v - 1) & keep) + add, with
// per-byte constants: keep 0x3f and add 0x21 map a value to its character;
// keep 0 writes add itself. The tail's last lane is the line end and the
// next line's count; its last byte falls on the next line's first data
// character, which that line's first store writes over.
struct mapping_table {
  alignas(32) unsigned char keep[32], add[32];
};

constexpr mapping_table make_tail_mapping() {
  mapping_table t{};
  constexpr unsigned char end[4] = {static_cast<unsigned char>(section_line_end[0]),
                                    static_cast<unsigned char>(section_line_end[1]),
                                    static_cast<unsigned char>(full_line_count),
                                    static_cast<unsigned char>(full_line_count)};
  for (unsigned i = 0; i < 32; ++i) {
    t.keep[i] = i < 28 ? 0x3f : 0;
    t.add[i] = i < 28 ? 0x21 : end[i - 28];
  }
  return t;
}

constexpr mapping_table tail_mapping = make_tail_mapping();

inline __m256i load32(const unsigned char* p) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

struct avx2_encoder {
  const __m256i from0 = _mm256_broadcastsi128_si256(spread_lane(0));
  // Twelve bytes at offset 4 in the low lane and at 0 in the high one.
  const __m256i from4_0 = _mm256_setr_m128i(spread_lane(4), spread_lane(0));
  const __m256i from0_4 = _mm256_setr_m128i(spread_lane(0), spread_lane(4));
  const __m256i one = _mm256_set1_epi8(1), keep = _mm256_set1_epi8(0x3f);
  const __m256i add = _mm256_set1_epi8(0x21);
  const __m256i tail_keep = load32(tail_mapping.keep), tail_add = load32(tail_mapping.add);

  // Written out, so that g++ builds it inside the target region.
  avx2_encoder() {}

  static __m256i values(__m256i in, __m256i spread) {
    return sixbit_values<__m256i, ops256>(_mm256_shuffle_epi8(in, spread));
  }

  static void store(char* dst, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), v);
  }

  __m256i chars(__m256i v, __m256i k, __m256i a) const {
    return _mm256_add_epi8(_mm256_and_si256(_mm256_sub_epi8(v, one), k), a);
  }

  // A line of a run: reads src - 4 to src + 51, writes dst + 1 to dst + 64
  // (its data characters, its line end, the next line's count and one
  // character the next line writes over).
  void inner_line(const unsigned char* src, char* dst) const {
    __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src - 4));
    __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 20));
    store(dst + 1, chars(values(head, from4_0), keep, add));
    store(dst + 33, chars(values(tail, from4_0), tail_keep, tail_add));
  }

  // A line on its own, reading and writing only its own bytes.
  void single_line(const unsigned char* src, char* dst) const {
    store(dst + 1, chars(values(load_lanes(src, src + 12), from0), keep, add));
    store(dst + 29, chars(values(load_lanes(src + 21, src + 29), from0_4), keep, add));
    dst[0] = full_line_count;
    dst[full_line_chars - 2] = section_line_end[0];
    dst[full_line_chars - 1] = section_line_end[1];
  }

  // Twelve bytes for each 128-bit lane, loaded from two addresses.
  static __m256i load_lanes(const unsigned char* low, const unsigned char* high) {
    __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
    __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(l), h, 1);
  }
};

} // namespace

void encode_lines_avx2(const unsigned char* src, size_t blocks, char* dst) {
  if (blocks == 0) return;
  const avx2_encoder e;
  e.single_line(src, dst);
  if (blocks == 1) return;
  size_t last = blocks - 1;
  dst[full_line_chars] = full_line_count; // every later count comes with the line end before it
  for (size_t b = 1; b < last; ++b) {
    __builtin_prefetch(dst + b * full_line_chars + store_ahead, 1);
    e.inner_line(src + b * line_bytes, dst + b * full_line_chars);
  }
  e.single_line(src + last * line_bytes, dst + last * full_line_chars);
}
ZEF_TARGET_END
