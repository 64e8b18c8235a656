// RUN.COM: the DOS tests' way to see what a program did. The DOS shell can
// neither redirect standard error nor show an exit status, so
//
//   RUN name PROGRAM.COM arguments...
//
// starts the program (int 21h 4Bh) with its standard output in name.OUT and
// its standard error in name.ERR, and writes its exit status (int 21h 4Dh) as
// a decimal line to name.ST. Standard input is passed on as RUN got it.
#include <cstdint>

#include "backend.h"
#include "int21.h"
#include "stream.h"

namespace {

// The parameter block of int 21h 4Bh (load and execute).
struct [[gnu::packed]] exec_block {
  uint16_t environment; // 0: a copy of ours
  uint16_t tail_offset, tail_segment;
  uint16_t fcb1_offset, fcb1_segment;
  uint16_t fcb2_offset, fcb2_segment;
};

char tail[128];
exec_block block;

} // namespace

// DOS 2 lost the stack over EXEC and later versions may change any general
// register: the stack pointer is kept where the code segment can find it.
extern "C" uint16_t run_saved_sp;
uint16_t run_saved_sp;

namespace {

uint16_t our_segment() {
  uint16_t s;
  asm("movw %%cs, %0" : "=r"(s));
  return s;
}

// Gives back the memory DOS handed us beyond our 64 KiB so that the child
// can be loaded.
void shrink_to_segment() {
  dos_regs r{0x4A00, 0x1000, 0, 0, 0, 0}; // ES = our segment, BX = paragraphs
  int21(r);
}

// Returns 0 or the DOS error code of the EXEC call.
unsigned exec(const char* program) {
  uint16_t seg = our_segment();
  block = {0, uint16_t(near_ptr(tail)), seg, 0x5C, seg, 0x6C, seg};
  uint32_t ax = 0x4B00, dx = near_ptr(program), bx = near_ptr(&block);
  uint8_t carry;
  asm volatile("pushl %%ebp\n\t"
               "pushw %%ds\n\t"
               "pushw %%es\n\t"
               "movw %%sp, %%cs:run_saved_sp\n\t"
               "int $0x21\n\t"
               "cli\n\t"
               "movw %%cs, %%bx\n\t"
               "movw %%bx, %%ss\n\t"
               "movzwl %%cs:run_saved_sp, %%esp\n\t"
               "sti\n\t"
               "popw %%es\n\t"
               "popw %%ds\n\t"
               "popl %%ebp\n\t"
               "setc %1"
               : "+a"(ax), "=m"(carry), "+d"(dx), "+b"(bx)
               :
               : "ecx", "esi", "edi", "memory", "cc");
  return carry ? unsigned(ax & 0xFFFF) : 0;
}

int dup_handle(int h) {
  dos_regs r{0x4500, uint32_t(h), 0, 0, 0, 0};
  return int21(r) ? -1 : int(r.ax & 0xFFFF);
}

void force_dup(int from, int onto) {
  dos_regs r{0x4600, uint32_t(from), uint32_t(onto), 0, 0, 0};
  int21(r);
}

// Opens name.EXT for writing and puts it in place of handle onto, keeping
// the original in *saved.
bool redirect(const char* name, const char* ext, int onto, int* saved) {
  char path[16];
  size_t n = 0;
  while (name[n] && n < 8)
    path[n] = name[n], ++n;
  for (size_t k = 0; k < 5; ++k)
    path[n++] = ext[k];
  int h;
  if (sys_create(path, &h)) return false;
  *saved = dup_handle(onto);
  force_dup(h, onto);
  sys_close(h);
  return *saved >= 0;
}

void restore(int saved, int onto) {
  force_dup(saved, onto);
  sys_close(saved);
}

void put_unsigned(stream* s, unsigned v) {
  char digits[8];
  size_t k = sizeof digits;
  do
    digits[--k] = char('0' + v % 10);
  while (v /= 10);
  write_bytes(s, digits + k, sizeof digits - k);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    put_str(std_err(), "Usage: RUN name PROGRAM.COM [arguments]\n");
    return 2;
  }
  shrink_to_segment();
  size_t len = 0;
  for (int k = 3; k < argc && len < 126; ++k) {
    tail[1 + len++] = ' ';
    for (const char* p = argv[k]; *p && len < 126; ++p)
      tail[1 + len++] = *p;
  }
  tail[0] = char(len);
  tail[1 + len] = '\r';

  int out_saved, err_saved;
  if (!redirect(argv[1], ".OUT", 1, &out_saved) || !redirect(argv[1], ".ERR", 2, &err_saved)) {
    put_str(std_err(), "RUN: cannot create the output files\n");
    return 3;
  }
  unsigned err = exec(argv[2]);
  restore(out_saved, 1);
  restore(err_saved, 2);

  char path[16];
  size_t n = 0;
  while (argv[1][n] && n < 8)
    path[n] = argv[1][n], ++n;
  for (size_t k = 0; k < 4; ++k)
    path[n++] = ".ST"[k];
  stream* st = create_write(path, stream_text);
  if (!st) return 3;
  if (err) {
    put_str(st, "exec error ");
    put_unsigned(st, err);
  } else {
    dos_regs r{0x4D00, 0, 0, 0, 0, 0};
    int21(r);
    // AH tells how the program ended: 0 normally, otherwise by Ctrl-C,
    // a critical error or as a resident program.
    if (r.ax & 0xFF00) put_str(st, "abnormal end ");
    put_unsigned(st, unsigned(r.ax & 0xFF));
  }
  put_str(st, "\n");
  return close_stream(st) ? 3 : 0;
}
