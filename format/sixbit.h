// The two character mappings of the encoded text: a 6-bit value is written as
// one printable character, "`" for zero so that no blank is ever written.
#pragma once

// Branch-free: (v - 1) mod 64 puts zero after 63, so 0 lands on "`" (0x60).
constexpr char sixbit_to_char(unsigned v) {
  return char(((v - 1) & 0x3Fu) + 0x21u);
}

// Blank and "`" both read as zero; any other character still gives a value by
// the same arithmetic, never an error.
constexpr unsigned char_to_sixbit(char c) {
  return unsigned(static_cast<unsigned char>(c) - 0x20u) & 0x3Fu;
}
