// The one way the DOS backend calls the system: int 21h with every general
// register passed in and read back, so the compiler never assumes that a
// register survived the call (AX always comes back changed).
#pragma once

#include <cstdint>

// DOS's error code for a name that leads to no file.
constexpr uint32_t file_not_found = 0x02;

struct dos_regs {
  uint32_t ax, bx, cx, dx, si, di;
};

// Returns true when DOS set the carry flag: the call failed and ax holds the
// error code. DS and ES are the program's own segment throughout.
// Always inlined: the registers are then set and read where each call
// stands, which takes fewer bytes than moving all six through one shared
// copy (about 440 bytes less in ZEFUNPAC).
[[gnu::always_inline]] inline bool int21(dos_regs& r) {
  bool carry;
  asm volatile("int $0x21"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di),
                 "=@ccc"(carry)
               :
               : "memory");
  return carry;
}

// A near pointer: the offset within the program's segment.
inline uint32_t near_ptr(const void* p) {
  return uint32_t(reinterpret_cast<uintptr_t>(p));
}

// One byte of another segment (the environment, DOS's memory chain).
inline uint8_t far_byte(uint16_t segment, uint32_t offset) {
  uint8_t c;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(c) : "r"(segment), "r"(offset));
  return c;
}
