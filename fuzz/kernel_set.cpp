// Every fuzz target runs under the set of line kernels that ZEF_KERNELS
// names, when it names one: ctest runs the targets that reach the kernels
// once per set. A set this processor cannot run, or one not built in, ends
// the run with status 77 before any input, which ctest shows as skipped.
#include <cstdio>
#include <cstdlib>

#include "zef.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* forced = std::getenv("ZEF_KERNELS");
  if (!forced) return 0;
  int r = zef_force_kernels(forced);
  if (r == 0) return 0;
  std::printf("ZEF_KERNELS=%s: %s; skipped\n", forced,
              r == ZEF_KERNELS_UNSUPPORTED ? "this processor cannot run that set"
                                           : "no such set in this build");
  std::exit(77);
}
