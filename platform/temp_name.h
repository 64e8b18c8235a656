// The name of the temporary file that a decoded file is written to before it
// is renamed into place: in the directory of the name it will take,
// ".zefunpack-" and six letters or digits. A dot file, which no shell's "*"
// matches, with a name that says what made it. Used by the backends that
// can replace a file in one step (POSIX, Windows).
#pragma once

#include <cstddef>

#include "backend.h"

constexpr char temp_prefix[] = ".zefunpack-";
constexpr size_t temp_letters = 6;

// Room for a temporary name alone, zero included.
constexpr size_t temp_name_size = sizeof temp_prefix + temp_letters;

// Writes a temporary name (no directory) into out, temp_name_size bytes;
// each call gives other letters. state is the generator's, seeded nonzero
// once by the caller (process id and clock).
inline void temp_name(char* out, unsigned long long* state) {
  size_t at = 0;
  for (size_t k = 0; temp_prefix[k]; ++k)
    out[at++] = temp_prefix[k];
  // xorshift64*: cheap, and different letters on every try.
  unsigned long long& s = *state;
  s ^= s >> 12;
  s ^= s << 25;
  s ^= s >> 27;
  unsigned long long v = s * 0x2545F4914F6CDD1Dull;
  for (size_t k = 0; k < temp_letters; ++k, v /= 36)
    out[at++] = "abcdefghijklmnopqrstuvwxyz0123456789"[v % 36];
  out[at] = '\0';
}

// Writes into out (cap bytes) the directory part of target, up to its last
// separator, and a temporary name in it. False when the result does not fit.
inline bool temp_path_beside(const char* target, char* out, size_t cap, unsigned long long* state) {
  size_t dir = dir_part_len(target);
  if (dir + temp_name_size > cap) return false;
  for (size_t at = 0; at < dir; ++at)
    out[at] = target[at];
  temp_name(out + dir, state);
  return true;
}
