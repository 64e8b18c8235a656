// Shared by the carriage return droppers that work on 16-byte blocks: the
// byte shuffle rows that close a block up over its one carriage return, and
// the byte-by-byte rule for blocks with more and for the tail. Included
// inside the kernel files' target regions: everything here is in an unnamed
// namespace, so each file compiles its own copy (see decode_lines.h).
#pragma once

namespace {

// Row i moves bytes i+1..15 one place down, over byte i; the last byte
// becomes zero (an index with its high bit set, or past the table).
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

// Moves the bytes of b[from, to) that are not carriage returns to b + w, in
// order; returns the new write position (never past from).
inline size_t drop_crs_bytes(unsigned char* b, size_t w, size_t from, size_t to) {
  for (size_t k = from; k < to; ++k)
    if (b[k] != '\r') b[w++] = b[k];
  return w;
}

} // namespace
