// The SSSE3 kernels: what their files are compiled for, and the test of
// whether this processor runs them.
#pragma once

#define SSSE3_TARGET "ssse3"

namespace {

inline bool ssse3_usable() {
  return __builtin_cpu_supports("ssse3");
}

} // namespace
