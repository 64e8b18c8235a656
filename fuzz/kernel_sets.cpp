// Prints the name of every set of line kernels built into the library, one a
// line, as the library lists them: the tests that run once per set are made
// from this list when ctest starts (kernel_set_tests.cmake.in).
#include <cstdio>

#include "zef.h"

int main() {
  for (size_t i = 0; const char* name = zef_kernel_name(i); ++i)
    std::printf("%s\n", name);
  return 0;
}
