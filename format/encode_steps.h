// The line loop of the encoders whose registers take four groups, 12 bytes
// to 16 characters (SSSE3 and WebAssembly SIMD), written once: four steps
// per line, the last one overlapping the third so that nothing is read or
// written outside the line. A set supplies its step in a struct of its own:
//
//   reg from0, from4;  spreads[0] and spreads[1] in its registers
//   void encode_16(const unsigned char* src, reg spread, char* dst) const;
//     loads 16 bytes at src, of which the spread picks 12 (those from
//     offset 0 or 4), and stores their 16 characters at dst
//
// and its kernel is encode_lines_with<Step>. The same rules as decode_lines.h:
// included inside the file's target region, everything in an unnamed
// namespace.
#pragma once

namespace {

// Byte shuffles of a 16-byte register: its twelve bytes from offset 0
// (from[0]) or 4 (from[1]) become four 32-bit groups [b1 b0 b2 b1], so that
// each 6-bit value can be shifted into a byte of its own.
struct spread_table {
  alignas(16) unsigned char from[2][16];
};

constexpr spread_table make_spreads() {
  spread_table t{};
  constexpr unsigned pick[4] = {1, 0, 2, 1};
  for (unsigned o = 0; o < 2; ++o)
    for (unsigned j = 0; j < 16; ++j)
      t.from[o][j] = static_cast<unsigned char>(4 * o + j / 4 * 3 + pick[j % 4]);
  return t;
}

constexpr spread_table spreads = make_spreads();

template <class Step> void encode_lines_with(const unsigned char* src, size_t blocks, char* dst) {
  const Step step;
  for (size_t b = 0; b < blocks; ++b, src += line_bytes, dst += full_line_chars) {
    dst[0] = full_line_count;
    step.encode_16(src, step.from0, dst + 1);       // bytes 0..11
    step.encode_16(src + 12, step.from0, dst + 17); // bytes 12..23
    step.encode_16(src + 24, step.from0, dst + 33); // bytes 24..35
    step.encode_16(src + 29, step.from4, dst + 45); // bytes 33..44, overlapping one group
    dst[full_line_chars - 2] = section_line_end[0];
    dst[full_line_chars - 1] = section_line_end[1];
  }
}

} // namespace
