// Group encoding in 128-bit lanes, shared by the SSSE3 and AVX2 encoders.
// Included inside their target regions, after <immintrin.h>: the code is in
// an unnamed namespace, so each file compiles its own copy for its own set
// (see decode_lines.h).
#pragma once

#include "encode_steps.h"

namespace {

// The spread of encode_steps.h for twelve bytes from `offset` (0 or 4) in a
// 16-byte lane.
inline __m128i spread_lane(int offset) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(spreads.from[offset / 4]));
}

// From spread groups to four 6-bit values per group, in the order they are
// written: the two high values by a high multiply, the two low by a low one.
template <class V, class Ops> V sixbit_values(V in) {
  V hi = Ops::mulhi(Ops::and_(in, Ops::set32(0x0fc0fc00)), Ops::set32(0x04000040));
  V lo = Ops::mullo(Ops::and_(in, Ops::set32(0x003f03f0)), Ops::set32(0x01000010));
  return Ops::or_(hi, lo);
}

// The character mapping without a branch: ((v - 1) mod 64) + 0x21, so that
// zero becomes "`" and 1..63 become "!".."_".
template <class V, class Ops> V sixbit_chars(V v) {
  return Ops::add8(Ops::and_(Ops::sub8(v, Ops::set8(1)), Ops::set8(0x3f)), Ops::set8(0x21));
}

} // namespace
