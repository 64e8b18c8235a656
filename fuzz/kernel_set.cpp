// Every fuzz target runs under the set of line kernels that ZEF_KERNELS
// names, when it names one: ctest runs the targets that reach the kernels
// once per set. A set this processor cannot run, or one not built in, ends
// the run with status 77 before any input, which ctest shows as skipped.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lines.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* forced = std::getenv("ZEF_KERNELS");
  if (!forced) return 0;
  force_line_kernels(forced);
  const char* chosen = chosen_line_kernels()->name;
  if (std::strcmp(chosen, forced) == 0) return 0;
  size_t count = 0;
  const line_kernels* sets = all_line_kernels(&count);
  bool built = false;
  for (size_t k = 0; k < count; ++k)
    built = built || std::strcmp(sets[k].name, forced) == 0;
  std::printf("ZEF_KERNELS=%s: %s; skipped\n", forced,
              built ? "this processor cannot run that set" : "no such set in this build");
  std::exit(77);
}
