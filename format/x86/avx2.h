// The AVX2 kernels: what their files are compiled for, and the test of
// whether this processor runs them (the compiler's test counts AVX2 only when
// the operating system saves the wide registers).
#pragma once

#define AVX2_TARGET "avx2"

namespace {

inline bool avx2_usable() {
  return __builtin_cpu_supports("avx2");
}

} // namespace
