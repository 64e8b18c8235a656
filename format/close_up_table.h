// The byte shuffles with which the SIMD kernels close up a block of 16 bytes
// over the one carriage return it holds: row i moves bytes i+1..15 one place
// down, over byte i. The index 0x80 gives a zero byte in the x86 and the
// WebAssembly shuffle alike. Constant data in an unnamed namespace, so every
// kernel file may include it, inside its target region or not.
#pragma once

namespace {

struct close_up_table {
  alignas(16) unsigned char rows[16][16];
};

constexpr close_up_table make_close_up_table() {
  close_up_table t{};
  for (unsigned i = 0; i < 16; ++i)
    for (unsigned j = 0; j < 16; ++j)
      t.rows[i][j] = static_cast<unsigned char>(j < i ? j : j + 1 < 16 ? j + 1 : 0x80);
  return t;
}

constexpr close_up_table close_up = make_close_up_table();

} // namespace
