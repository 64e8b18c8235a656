// Kernel choice for x86-64: the processor is asked once, on first use, which
// instruction sets it and the operating system support (the compiler's CPU
// tests count AVX and AVX-512 only when the system saves their registers), so
// that one program runs on any x86-64 and uses the widest kernels it can.
#include "lines.h"
#include "x86/kernels.h"

namespace {

bool always() {
  return true;
}
bool has_ssse3() {
  return __builtin_cpu_supports("ssse3");
}
bool has_avx2() {
  return __builtin_cpu_supports("avx2");
}
bool has_avx512() {
  return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("popcnt");
}

const line_kernels kernels[] = {
    {"scalar", always, encode_lines_scalar, decode_lines_scalar, drop_carriage_returns_scalar},
    {"ssse3", has_ssse3, encode_lines_ssse3, decode_lines_ssse3, drop_carriage_returns_ssse3},
    {"avx2", has_avx2, encode_lines_avx2, decode_lines_avx2, drop_carriage_returns_ssse3},
    {"avx512", has_avx512, encode_lines_avx512, decode_lines_avx512, drop_carriage_returns_avx512},
};
constexpr size_t kernel_count = sizeof kernels / sizeof kernels[0];

const line_kernels* chosen;

const line_kernels* choose() {
  __builtin_cpu_init();
  size_t k = kernel_count - 1;
  while (!kernels[k].usable())
    --k; // the scalar set is always usable
  return &kernels[k];
}

} // namespace

const line_kernels* all_line_kernels(size_t* count) {
  *count = kernel_count;
  return kernels;
}

const line_kernels* chosen_line_kernels() {
  if (!chosen) chosen = choose();
  return chosen;
}

void encode_lines(const unsigned char* src, size_t blocks, char* dst) {
  chosen_line_kernels()->encode(src, blocks, dst);
}

size_t decode_lines(const char* text, size_t len, unsigned char* out, size_t room, size_t* used) {
  return chosen_line_kernels()->decode(text, len, out, room, used);
}

size_t drop_carriage_returns(unsigned char* b, size_t n) {
  return chosen_line_kernels()->drop_crs(b, n);
}
