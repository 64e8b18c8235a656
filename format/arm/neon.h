// The NEON kernels: what their files are compiled for, and the test of
// whether this processor runs them. Every AArch64 processor has NEON, and
// its files need no region of their own. On 32-bit ARM it is optional: the
// rest of the program is built for the plain hard-float baseline, the
// kernel files' regions for NEON, and the kernel's hardware capabilities
// tell whether the processor has it.
#pragma once

#if defined(__arm__)
#include <sys/auxv.h>
#endif

#include "target_region.h"

#if defined(__aarch64__)
#define NEON_BEGIN
#define NEON_END
#else
#if defined(__clang__)
#define NEON_BEGIN ZEF_TARGET_BEGIN("neon")
#else
#define NEON_BEGIN ZEF_TARGET_BEGIN("fpu=neon")
#endif
#define NEON_END ZEF_TARGET_END
#endif

namespace {

inline bool neon_usable() {
#if defined(__aarch64__)
  return true;
#else
  constexpr unsigned long hwcap_neon = 1ul << 12; // HWCAP_NEON of the ARM kernel's ABI
  return (getauxval(AT_HWCAP) & hwcap_neon) != 0;
#endif
}

} // namespace
