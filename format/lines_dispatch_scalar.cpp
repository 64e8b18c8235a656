// Kernel choice for builds without SIMD kernels (16-bit DOS, other
// processors): the scalar reference is the only set.
#include "lines.h"

namespace {

bool always() {
  return true;
}

const line_kernels kernels[] = {
    {"scalar", always, encode_lines_scalar, decode_lines_scalar, drop_carriage_returns_scalar}};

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

size_t decode_lines(const char* text, size_t len, unsigned char* out, size_t room, size_t* used) {
  return decode_lines_scalar(text, len, out, room, used);
}

size_t drop_carriage_returns(unsigned char* b, size_t n) {
  return drop_carriage_returns_scalar(b, n);
}
