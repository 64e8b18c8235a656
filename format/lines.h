// Whole data lines at a time. The scalar kernels are the reference that every
// faster kernel must match byte for byte; lines_*() pick the fastest kernel the
// processor can run, once, on first use.
#pragma once

#include <cstddef>

#include "section.h"

// A full data line as written: the count character, 60 data characters, CR LF.
constexpr size_t full_line_chars = 1 + line_bytes / 3 * 4 + 2;

// Writes one data line for the n bytes at src (n at most 63): the count
// character, a group of four characters per three bytes (zero filler for a
// final partial group), CR LF. Reads exactly n bytes. Returns the characters
// written, 1 + ceil(n / 3) * 4 + 2.
size_t encode_line(const unsigned char* src, size_t n, char* dst);

// Writes one full data line per block of 45 bytes: blocks * 45 bytes are read
// from src and blocks * full_line_chars characters written to dst, no more.
using encode_lines_fn = void(const unsigned char* src, size_t blocks, char* dst);
encode_lines_fn encode_lines_scalar;
encode_lines_fn encode_lines; // the kernel chosen for this processor

// A set of kernels for one instruction set; the dispatch file lists the ones
// built into the program, with a test of whether this processor can run them.
struct line_kernels {
  const char* name;
  bool (*usable)();
  encode_lines_fn* encode;
};

// Every set built in, scalar first, the rest in order of preference from
// last to first; *count gets their number.
const line_kernels* all_line_kernels(size_t* count);
// The set that encode_lines uses.
const line_kernels* chosen_line_kernels();
