// What kind of x86-64 core this is, for the dispatcher's choice among the
// sets the processor runs: a set that runs is not always the faster one.
#pragma once

#include <cpuid.h>

namespace {

struct x86_core {
  bool amd_design; // AMD's, or Hygon's (AMD's design under licence)
  unsigned family, model;
};

// The family and model of a CPUID leaf 1 signature: the extended fields
// count where the base family is 15 (and for Intel's family 6).
constexpr x86_core core_of(bool amd_design, unsigned signature) {
  unsigned base = (signature >> 8) & 0xf, family = base, model = (signature >> 4) & 0xf;
  if (base == 0xf) family += (signature >> 20) & 0xff;
  if (base == 0xf || base == 6) model |= ((signature >> 16) & 0xf) << 4;
  return {amd_design, family, model};
}

// Cores whose AVX2 runs each 256-bit operation as two 128-bit halves, on
// the same units that run a 128-bit operation: AMD family 15h (whose last
// cores have AVX2), 17h models 00h-2Fh (Zen and Zen+; Zen 2 from 30h on
// has full-width units) and Hygon family 18h (a Zen core).
constexpr bool splits_wide_vectors(const x86_core& c) {
  if (!c.amd_design) return false;
  return c.family == 0x15 || (c.family == 0x17 && c.model < 0x30) || c.family == 0x18;
}

inline x86_core this_core() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(0, &a, &b, &c, &d)) return {false, 0, 0};
  // The vendor is in EBX, EDX, ECX: "AuthenticAMD" or "HygonGenuine".
  bool amd = (b == 0x68747541 && d == 0x69746e65 && c == 0x444d4163) ||
             (b == 0x6f677948 && d == 0x6e65476e && c == 0x656e6975);
  if (!__get_cpuid(1, &a, &b, &c, &d)) return {amd, 0, 0};
  return core_of(amd, a);
}

} // namespace
