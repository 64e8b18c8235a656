// Kernel choice for builds without SIMD kernels (16-bit DOS, other
// processors): the scalar reference is the only set.
#include "lines.h"

namespace {

bool always() {
  return true;
}

const line_kernels kernels[] = {{"scalar", always, encode_lines_scalar}};

} // namespace

const line_kernels* all_line_kernels(size_t* count) {
  *count = 1;
  return kernels;
}

const line_kernels* chosen_line_kernels() {
  return kernels;
}

void encode_lines(const unsigned char* src, size_t blocks, char* dst) {
  encode_lines_scalar(src, blocks, dst);
}
