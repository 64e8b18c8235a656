// RUN.COM: the DOS tests' way to see what a program did. The DOS shell can
// neither redirect standard error nor show an exit status, so
//
//   RUN [/T] [/Mn] name PROGRAM.COM arguments...
//
// starts the program (int 21h 4Bh) with its standard output in name.OUT
// (unless RUN's own standard output is a file: then the program gets that)
// and its standard error in name.ERR, and writes its exit status (int 21h 4Dh) as
// a decimal line to name.ST (name may hold a path). Standard input is passed
// on as RUN got it. With /Mn only n paragraphs (16 bytes each) stay free for
// the program and its copy of the environment while it runs. With /T the
// time the program took goes to name.TM, in ticks of the BIOS clock (18.2 a
// second), which counts emulated time: the benchmarks read it.
//
// After the program RUN checks what DOS must have put right again: the memory
// chain still walks (a program that wrote past its block breaks it) and the
// critical error vector is RUN's own again. A failure is added to name.ST.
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
// Only the assembly names it: kept through the link-time optimisation.
extern "C" uint16_t run_saved_sp;
[[gnu::used]] uint16_t run_saved_sp;

namespace {

uint32_t r_ax(const dos_regs& r) {
  return r.ax & 0xFFFF;
}

uint32_t r_bx(const dos_regs& r) {
  return r.bx & 0xFFFF;
}

void free_block(uint32_t segment) {
  uint32_t ax = 0x4900;
  asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es"
               : "+a"(ax)
               : "r"(segment)
               : "memory", "cc");
}

uint16_t our_segment() {
  uint16_t s;
  asm("movw %%cs, %0" : "=r"(s));
  return s;
}

// Gives back the memory DOS handed us beyond what the start-up code asked
// for, so that the child can be loaded.
extern "C" char __memory_paragraphs[];
void shrink_to_need() {
  // ES = our segment, BX = paragraphs
  dos_regs r{0x4A00, uint32_t(reinterpret_cast<uintptr_t>(__memory_paragraphs)), 0, 0, 0, 0};
  int21(r);
}

// Leaves a hole of n free paragraphs with the rest of the free memory taken
// right behind it, so that a program loaded into the hole that writes past
// its block hits a block header of DOS's. Returns the taken block's
// segment, 0 if there is not enough to take.
uint32_t leave_free(uint32_t n) {
  dos_regs ask{0x4800, 0xFFFF, 0, 0, 0, 0};
  int21(ask); // fails, with the largest free block in BX
  uint32_t largest = r_bx(ask);
  if (largest <= n + 2) return 0;
  dos_regs hole{0x4800, n, 0, 0, 0, 0};
  if (int21(hole)) return 0;
  dos_regs rest{0x4800, largest - n - 1, 0, 0, 0, 0}; // all behind the hole's block
  bool taken = !int21(rest);
  free_block(r_ax(hole));
  return taken ? r_ax(rest) : 0;
}

// Walks DOS's memory chain from its first block header (the word before the
// list of lists, int 21h 52h ES:BX): every header must carry "M", the last
// "Z". A program that wrote past its block leaves something else there;
// DOS's own calls do not check and may walk on into garbage.
bool memory_chain_whole() {
  uint32_t ax = 0x5200, bx = 0;
  uint16_t seg;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es:-2(%%bx), %w2\n\tpopw %%es"
               : "+a"(ax), "+b"(bx), "=&r"(seg)
               :
               : "memory");
  uint32_t at = seg;
  for (int k = 0; k < 4096 && at < 0x10000; ++k) {
    uint16_t header = uint16_t(at);
    uint8_t kind = far_byte(header, 0);
    if (kind == 'Z') return true;
    if (kind != 'M') return false;
    at += (far_byte(header, 3) | uint32_t(far_byte(header, 4)) << 8) + 1;
  }
  return false;
}

// The critical error vector (int 21h 3524h, ES:BX).
uint32_t vector_24h() {
  uint32_t ax = 0x3524, bx = 0;
  uint16_t seg;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %w2\n\tpopw %%es"
               : "+a"(ax), "+b"(bx), "=&r"(seg)
               :
               : "memory");
  return uint32_t(seg) << 16 | (bx & 0xFFFF);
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

// name and ext (".OUT", ".ERR", ".ST") into path, cut to fit.
constexpr size_t name_max = 64;
void record_path(char* path, const char* name, const char* ext) {
  size_t n = 0;
  while (name[n] && n < name_max)
    path[n] = name[n], ++n;
  size_t k = 0;
  do
    path[n++] = ext[k];
  while (ext[k++]);
}

// Opens name.EXT for writing and puts it in place of handle onto, keeping
// the original in *saved.
bool redirect(const char* name, const char* ext, int onto, int* saved) {
  char path[name_max + 8];
  record_path(path, name, ext);
  int h;
  if (sys_create_any(path, &h)) return false;
  *saved = dup_handle(onto);
  force_dup(h, onto);
  sys_close(h);
  return *saved >= 0;
}

// True when the handle is open on a file, not on a device.
bool is_file(int handle) {
  dos_regs r{0x4400, uint32_t(handle), 0, 0, 0, 0};
  return !int21(r) && !(r.dx & 0x80);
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

// The BIOS clock: ticks since midnight, at 0040h:006Ch.
uint32_t bios_ticks() {
  uint32_t t = 0;
  for (uint32_t k = 4; k--;)
    t = t << 8 | far_byte(0x40, 0x6C + k);
  return t;
}

// The decimal number after "/M" or "/m", or -1 when arg is no such switch.
long memory_switch(const char* arg) {
  if (arg[0] != '/' || (arg[1] != 'M' && arg[1] != 'm') || !arg[2]) return -1;
  long n = 0;
  for (const char* p = arg + 2; *p; ++p) {
    if (*p < '0' || *p > '9' || n > 0xFFFF) return -1;
    n = n * 10 + (*p - '0');
  }
  return n;
}

} // namespace

int main(int argc, char** argv) {
  bool timed =
      argc > 1 && (argv[1][0] == '/' && (argv[1][1] == 'T' || argv[1][1] == 't') && !argv[1][2]);
  if (timed) --argc, ++argv;
  long keep_free = argc > 1 ? memory_switch(argv[1]) : -1;
  if (keep_free >= 0) --argc, ++argv;
  if (argc < 3) {
    put_str(std_err(), "Usage: RUN [/T] [/Mparagraphs] name PROGRAM.COM [arguments]\n");
    return 2;
  }
  shrink_to_need();
  size_t len = 0;
  for (int k = 3; k < argc && len < 126; ++k) {
    tail[1 + len++] = ' ';
    for (const char* p = argv[k]; *p && len < 126; ++p)
      tail[1 + len++] = *p;
  }
  tail[0] = char(len);
  tail[1 + len] = '\r';

  // Standard output that the batch line sent to a file (>>) stays there.
  bool keep_out = is_file(1);
  int out_saved = -1, err_saved;
  if ((!keep_out && !redirect(argv[1], ".OUT", 1, &out_saved)) ||
      !redirect(argv[1], ".ERR", 2, &err_saved)) {
    put_str(std_err(), "RUN: cannot create the output files\n");
    return 3;
  }
  uint32_t taken = keep_free >= 0 ? leave_free(uint32_t(keep_free)) : 0;
  uint32_t vector = vector_24h();
  uint32_t started = bios_ticks();
  unsigned err = exec(argv[2]);
  uint32_t ticks = bios_ticks() - started;
  if (ticks > 0x80000000u) ticks += 0x1800B0; // the clock passed midnight
  bool chain_whole = memory_chain_whole();
  bool vector_back = vector_24h() == vector;
  if (taken && chain_whole) free_block(taken);
  if (!keep_out) restore(out_saved, 1);
  restore(err_saved, 2);

  char path[name_max + 8];
  if (timed) {
    record_path(path, argv[1], ".TM");
    stream* tm = create_write_any(path, stream_console);
    if (!tm) return 3;
    put_unsigned(tm, ticks);
    put_str(tm, "\n");
    if (close_stream(tm)) return 3;
  }
  record_path(path, argv[1], ".ST");
  stream* st = create_write_any(path, stream_console);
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
  if (keep_free >= 0 && !taken) put_str(st, " (less memory free than /M asked)");
  if (!chain_whole) put_str(st, " (memory chain broken)");
  if (!vector_back) put_str(st, " (int 24h vector not restored)");
  put_str(st, "\n");
  return close_stream(st) ? 3 : 0;
}
