// The two steps of decode_lines_with (decode_lines.h), written once for the
// sets whose registers take a line's 64 characters in a few plain loads:
// each register is checked for line feeds, its characters' 6-bit values
// kept where the line reaches (blank restoration), joined into bytes and
// stored after the previous register's.
//
// A set supplies its registers' operations in a struct of its own, Lanes:
//
//   using reg = <register type>;
//   static constexpr size_t width = <characters per register>;  (16 or 32)
//   static reg load(const char* p);           width characters at p
//   static void store(unsigned char* p, reg); width bytes at p
//   unsigned line_feeds(reg v) const;         bit i set where v[i] is a line feed
//   unsigned controls(reg v) const;           bit i set where v[i] is at most
//                                             text_control_max
//   reg all;                                  every byte 0xff
//   reg splat(unsigned k) const;              every byte k
//   reg below(reg count, size_t j) const;     0xff where place width * j + i of
//                                             the line is below count, else 0
//   reg decode(reg chars, reg present) const; the characters' bytes, 3 of every
//                                             4, at the front of the register;
//                                             values read as 0 where present is 0
//
// and its kernels are decode_lines_with<register_steps<Lanes>> and
// decode_full_lines_with<register_steps<Lanes>>. The same rules
// as decode_lines.h: included inside the file's target region, everything
// in an unnamed namespace.
#pragma once

#include "decode_lines.h"

namespace {

template <class Lanes> struct register_steps : Lanes {
  using reg = typename Lanes::reg;
  static constexpr size_t width = Lanes::width;
  static constexpr size_t regs = 64 / width;
  static constexpr size_t bytes_per_reg = width / 4 * 3;
  // Where the line feed of a full line stands in the last register: after
  // the 60 data characters.
  static constexpr unsigned last_lf = unsigned(full_line_chars - 3 - width * (regs - 1));

  // Written out, so that g++ builds it inside the target region (it would
  // make the implicit one where the driver is instantiated, past the region).
  register_steps() {}

  // Stores each register's bytes after the previous register's, in order:
  // each store's spare tail is overwritten by the next one.
  static void store_bytes(const reg* bytes, unsigned char* dst) {
    for (size_t j = 0; j < regs; ++j)
      Lanes::store(dst + bytes_per_reg * j, bytes[j]);
  }

  bool full_line(const char* chars, unsigned char* dst) const {
    reg v[regs];
    for (size_t j = 0; j < regs; ++j)
      v[j] = Lanes::load(chars + width * j);
    unsigned before = 0;
    for (size_t j = 0; j + 1 < regs; ++j)
      before |= this->line_feeds(v[j]);
    if (before != 0 || (this->line_feeds(v[regs - 1]) & ((2u << last_lf) - 1)) != 1u << last_lf)
      return false;
    store_line(v, dst);
    return true;
  }

  // The data characters end where the line feed of a full line stands.
  bool clean_line(const char* chars, unsigned char* dst) const {
    reg v[regs];
    for (size_t j = 0; j < regs; ++j)
      v[j] = Lanes::load(chars + width * j);
    unsigned found = this->controls(v[regs - 1]) & ((1u << last_lf) - 1);
    for (size_t j = 0; j + 1 < regs; ++j)
      found |= this->controls(v[j]);
    if (found != 0) return false;
    store_line(v, dst);
    return true;
  }

  // The 60 data characters of a full line, loaded in v, to its 45 bytes.
  void store_line(const reg* v, unsigned char* dst) const {
    reg bytes[regs];
    for (size_t j = 0; j < regs; ++j)
      bytes[j] = this->decode(v[j], this->all);
    store_bytes(bytes, dst);
  }

  size_t short_line(const char* chars, size_t after, unsigned char* dst) const {
    if (after < reach) return reach;
    unsigned long long lfs = 0;
    reg v[regs];
    for (size_t j = 0; j < regs; ++j) {
      v[j] = Lanes::load(chars + width * j);
      lfs |= static_cast<unsigned long long>(this->line_feeds(v[j])) << (width * j);
    }
    if (lfs == 0) return reach;
    unsigned k = unsigned(__builtin_ctzll(lfs));
    reg count = this->splat(k), bytes[regs];
    for (size_t j = 0; j < regs; ++j)
      bytes[j] = this->decode(v[j], this->below(count, j));
    store_bytes(bytes, dst);
    return k;
  }
};

} // namespace
