// Whether a name or a handle reaches a file the program already has open:
// DOS cannot name the file behind a handle, so the names of the files the
// program opened are kept (sys_dos.cpp), and where none is kept the facts
// DOS gives and then the bytes are compared.
#include "backend.h"
#include "dos_files.h"

namespace {

// What DOS tells of an open file without a name: its size and the time it
// was last written. (Its drive is no help: a second drive letter on the same
// folder, a network drive or SUBST reach one file through two drives.) The
// file pointer is left where it was.
struct file_facts {
  uint32_t size, stamp;
};

bool facts_of(int handle, file_facts* f) {
  uint32_t pos, back;
  if (is_device(handle)) return false;
  if (!seek(handle, 1, 0, &pos) || !seek(handle, 2, 0, &f->size) || !seek(handle, 0, pos, &back))
    return false;
  dos_regs r{0x5700, uint32_t(handle), 0, 0, 0, 0};
  if (int21(r)) return false;
  f->stamp = (r.dx & 0xFFFF) << 16 | (r.cx & 0xFFFF);
  return true;
}

bool same_facts(const file_facts& a, const file_facts& b) {
  return a.size == b.size && a.stamp == b.stamp;
}

// True when the two files, open as a and b, hold the same size bytes. Both
// file pointers are left where they were.
bool same_bytes(int a, int b, uint32_t size) {
  uint32_t pos_a, pos_b, back;
  if (!seek(a, 1, 0, &pos_a) || !seek(b, 1, 0, &pos_b)) return false;
  unsigned char x[256], y[256];
  bool same = seek(a, 0, 0, &back) && seek(b, 0, 0, &back);
  for (uint32_t at = 0; same && at < size;) {
    size_t n = 0, m = 0;
    same = !sys_read(a, x, sizeof x, &n) && !sys_read(b, y, n, &m) && n && m == n &&
           __builtin_memcmp(x, y, n) == 0;
    at += uint32_t(n);
  }
  return seek(a, 0, pos_a, &back) && seek(b, 0, pos_b, &back) && same;
}

// Whether path reaches the file open as handle where the names cannot tell
// (a handle the program inherited, or the same file through another drive
// letter): path is taken for its file only when size and time of the last
// write agree and then every byte does too: a file
// that merely has the size and time of the input (on a diskette image all
// files may carry the same time) is decoded into as usual. An identical
// copy is still refused, which costs a retry; a missed match would truncate
// the input.
bool same_content(int handle, const char* path) {
  file_facts ours, named;
  if (!facts_of(handle, &ours)) return false;
  int h;
  if (open_with(0x3D00, path, &h)) return false;
  bool same = facts_of(h, &named) && same_facts(ours, named) && same_bytes(handle, h, ours.size);
  sys_close(h);
  return same;
}

// The encoder's standard output appended to the file on its standard input
// (ZEFPACK X < F >> F) would read its own section back without end. DOS
// cannot name the files behind the two handles, and a copy of F alike in
// size and time is a legitimate output, so where those agree at the
// start the output is watched: the first write to it that makes the input
// grow by exactly what was written shows that both are one file. The write
// is then taken back (a write of zero bytes cuts the file at the position),
// and the write fails with same_file_output.
struct append_watch {
  int reader, writer;
  uint32_t start;      // where the writer's first byte went
  uint32_t input_size; // the reader's size before that
};
append_watch watch;

// Called after a write of done bytes to the watched output: true when the
// input grew by exactly that much, after the write has been taken back.
bool wrote_into_input(int handle, size_t done) {
  if (handle != watch.writer) return false;
  after_write = nullptr;
  // Committed (int 21h 68h) and the file pointer set again, so that the
  // bytes reach the file that the other handle reads and not only the
  // buffers of this one (some systems flush on one, some on the other).
  dos_regs commit{0x6800, uint32_t(watch.writer), 0, 0, 0, 0};
  int21(commit);
  uint32_t at;
  file_facts now;
  if (!seek(watch.writer, 1, 0, &at) || !facts_of(watch.reader, &now) ||
      now.size != watch.input_size + done)
    return false;
  dos_regs cut{0x4000, uint32_t(watch.writer), 0, 0, 0, 0};
  if (seek(watch.writer, 0, watch.start, &at)) int21(cut);
  return true;
}

} // namespace

// A device is no file: the same device may be read and written at once.
// Equal canonical names are one file; different ones may still reach it
// through another drive letter, which only the contents show.
bool sys_same_file(int handle, const char* path) {
  if (is_device(handle)) return false;
  char name[path_max];
  if (!canonical_name(path, name)) return false;
  const char* kept = opened_name(handle);
  return (kept && __builtin_strcmp(kept, name) == 0) || same_content(handle, path);
}

// Whether two inherited handles share a file shows only once the output is
// written: here the watch is set where size and time agree, and
// sys_write reports the match.
bool sys_same_regular_file(int a, int b) {
  file_facts fa, fb;
  uint32_t pos;
  if (!facts_of(a, &fa) || !facts_of(b, &fb) || !same_facts(fa, fb) || !seek(b, 1, 0, &pos))
    return false;
  // A handle of its own on the input, which stays open when the input is
  // closed before the output's first write (a small input).
  dos_regs dup{0x4500, uint32_t(a), 0, 0, 0, 0};
  if (int21(dup)) return false;
  watch = {int(dup.ax & 0xFFFF), b, pos, fa.size};
  after_write = wrote_into_input;
  return false;
}
