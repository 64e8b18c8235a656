// The AVX-512 kernels, with the byte permutes of VBMI and the byte compress
// of VBMI2: what their files are compiled for, and the test of whether this
// processor runs them (the compiler's test counts AVX-512 only when the
// operating system saves its registers).
#pragma once

#define AVX512_TARGET "avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,popcnt"

namespace {

inline bool avx512_usable() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
}

} // namespace
