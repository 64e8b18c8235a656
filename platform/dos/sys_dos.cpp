// MS-DOS backend: file handles through int 21h.
#include "backend.h"
#include "int21.h"
#include "program_path.h"

namespace {

// DOS error code for a write that stored fewer bytes than asked: the disk is
// full (DOS itself reports no error then, only a short count).
constexpr int disk_full = 0x27;
// A name longer than DOS paths can be is found by the programs, never by
// DOS: a code of the program's own, above every DOS error code.
constexpr int name_too_long = 0x100;
// Refused access to a file.
constexpr int access_denied = 0x05;
// Standard output turned out to be the file on standard input: a code of the
// program's own, as name_too_long.
constexpr int same_file_output = 0x101;
// A directory named where a file was asked for.
constexpr int is_directory = 0x102;
// What a call returns when the critical error handler answered "fail".
constexpr uint32_t fail_on_critical = 0x53;

// Canonical names of the files this program opened, for sys_same_file: DOS
// cannot name the file behind a handle, so the name is kept at open time.
struct opened_name {
  bool used;
  int handle;
  char name[path_max];
};
opened_name opened[stream_slots];

// The fully qualified name DOS itself uses for path (int 21h 60h): drive,
// directory from the root, upper case, "\" separators, "." and ".." resolved.
bool canonical_name(const char* path, char* out) {
  dos_regs r{0x6000, 0, 0, 0, near_ptr(path), near_ptr(out)};
  return !int21(r);
}

void remember(int handle, const char* path) {
  for (opened_name& o : opened) {
    if (o.used) continue;
    o.used = canonical_name(path, o.name);
    o.handle = handle;
    return;
  }
}

void forget(int handle) {
  for (opened_name& o : opened)
    if (o.used && o.handle == handle) o.used = false;
}

// The failing call's error code. A call that failed because the critical
// error handler answered "fail" returns 0x53 only; DOS keeps the error that
// caused it (write-protected disk, drive not ready, ...) for int 21h 59h,
// which also destroys DS, ES and BP.
int error_code(const dos_regs& r) {
  uint32_t code = r.ax & 0xFFFF;
  if (code != fail_on_critical) return int(code);
  uint32_t ax = 0x5900, bx = 0;
  asm volatile("pushl %%ebp\n\tpushw %%ds\n\tpushw %%es\n\t"
               "int $0x21\n\t"
               "popw %%es\n\tpopw %%ds\n\tpopl %%ebp"
               : "+a"(ax), "+b"(bx)
               :
               : "ecx", "edx", "esi", "edi", "memory", "cc");
  ax &= 0xFFFF;
  return int(ax && ax != 0xFFFF ? ax : code);
}

int open_with(uint32_t function, const char* path, int* handle) {
  // CX is the attribute of a created file (0: plain); AL the access mode.
  dos_regs r{function, 0, 0, near_ptr(path), 0, 0};
  if (int21(r)) return error_code(r);
  *handle = int(r.ax & 0xFFFF);
  remember(*handle, path);
  return 0;
}

// IOCTL get device information (int 21h 4400h): bit 7 of the word is set for
// a device; for a file bits 0-5 hold its drive (0 = A:).
bool device_info(int handle, uint32_t* info) {
  dos_regs r{0x4400, uint32_t(handle), 0, 0, 0, 0};
  if (int21(r)) return false;
  *info = r.dx & 0xFFFF;
  return true;
}

bool is_device(int handle) {
  uint32_t info;
  return device_info(handle, &info) && (info & 0x80);
}

// Moves the file pointer (int 21h 42h, AL = origin) and returns where it is.
bool seek(int handle, uint32_t origin, uint32_t offset, uint32_t* at) {
  dos_regs r{0x4200 | origin, uint32_t(handle), offset >> 16, offset & 0xFFFF, 0, 0};
  if (int21(r)) return false;
  *at = (r.dx & 0xFFFF) << 16 | (r.ax & 0xFFFF);
  return true;
}

// What DOS tells of an open file without a name: its drive, its size and the
// time it was last written. The file pointer is left where it was.
struct file_facts {
  uint32_t drive, size, stamp;
};

bool facts_of(int handle, file_facts* f) {
  uint32_t info, pos, back;
  if (!device_info(handle, &info) || (info & 0x80)) return false;
  f->drive = info & 0x3F;
  if (!seek(handle, 1, 0, &pos) || !seek(handle, 2, 0, &f->size) || !seek(handle, 0, pos, &back))
    return false;
  dos_regs r{0x5700, uint32_t(handle), 0, 0, 0, 0};
  if (int21(r)) return false;
  f->stamp = (r.dx & 0xFFFF) << 16 | (r.cx & 0xFFFF);
  return true;
}

bool same_facts(const file_facts& a, const file_facts& b) {
  return a.drive == b.drive && a.size == b.size && a.stamp == b.stamp;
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

// A handle the program inherited (standard input) has no name that DOS
// could give back. path is taken for its file only when drive, size and
// time of the last write all agree and then every byte does too: a file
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
// drive, size and time is a legitimate output, so where those agree at the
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
// Set while the watch is on: a program that never sets it (the decoder)
// carries none of its code.
bool (*after_write)(size_t done);

// Called after a write of done bytes to the watched output: true when the
// input grew by exactly that much, after the write has been taken back.
bool wrote_into_input(size_t done) {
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

// True when canon, a fully qualified name, lies below the current
// directory.
bool below_current_dir(const char* canon) {
  char here[path_max];
  if (!canonical_name(".", here)) return false;
  size_t n = __builtin_strlen(here);
  if (n == 0 || here[n - 1] != '\\') here[n++] = '\\'; // "C:\" ends in one already
  return __builtin_memcmp(canon, here, n) == 0 && canon[n] != '\0';
}

// What DOS itself makes of a name from the data, before it is created. The
// name rules refuse what leads away already; DOS's own reading of the path
// is asked again, so that a spelling the rules do not know cannot reach
// beyond the current directory. The running program's own file is not
// replaced either: every later run would execute what the data brought.
int check_target(const char* path) {
  char canon[path_max];
  dos_regs r{0x6000, 0, 0, 0, near_ptr(path), near_ptr(canon)};
  if (int21(r)) return error_code(r);
  if (!below_current_dir(canon)) return refuse_outside_dir;
  char self[path_max];
  if (*program_path() && canonical_name(program_path(), self) && __builtin_strcmp(canon, self) == 0)
    return access_denied;
  return 0;
}

} // namespace

int sys_open_read(const char* path, int* handle) {
  return open_with(0x3D00, path, handle);
}

// DOS opens a device for any name whose last part, before its extension, is
// a device's, in any directory; drivers add devices of their own. The handle
// says which it got, before a byte is written.
int sys_create(const char* path, int* handle) {
  if (int err = check_target(path)) return err;
  if (int err = open_with(0x3C00, path, handle)) return err;
  if (!is_device(*handle)) return 0;
  sys_close(*handle);
  return refuse_device;
}

int sys_create_any(const char* path, int* handle) {
  return open_with(0x3C00, path, handle);
}

int sys_close(int handle) {
  forget(handle);
  dos_regs r{0x3E00, uint32_t(handle), 0, 0, 0, 0};
  return int21(r) ? error_code(r) : 0;
}

int sys_read(int handle, void* dst, size_t n, size_t* done) {
  dos_regs r{0x3F00, uint32_t(handle), uint32_t(n > 0xFFF0 ? 0xFFF0 : n), near_ptr(dst), 0, 0};
  bool failed = int21(r);
  *done = failed ? 0 : size_t(r.ax & 0xFFFF);
  return failed ? error_code(r) : 0;
}

int sys_write(int handle, const void* src, size_t n, size_t* done) {
  *done = 0;
  if (n == 0) return 0; // a write of zero bytes would truncate the file
  dos_regs r{0x4000, uint32_t(handle), uint32_t(n > 0xFFF0 ? 0xFFF0 : n), near_ptr(src), 0, 0};
  if (int21(r)) return error_code(r);
  *done = size_t(r.ax & 0xFFFF);
  if (after_write && handle == watch.writer && *done && after_write(*done)) {
    *done = 0;
    return same_file_output;
  }
  return *done == 0 ? disk_full : 0;
}

const char* sys_error_text(int err) {
  switch (err) {
  case 0x01:
    return "Invalid function";
  case 0x02:
    return "File not found";
  case 0x03:
    return "Path not found";
  case 0x04:
    return "Too many open files";
  case 0x05:
    return "Access denied";
  case 0x06:
    return "Invalid handle";
  case 0x08:
    return "Insufficient memory";
  case 0x0C:
    return "Invalid access code";
  case 0x0F:
    return "Invalid drive";
  case 0x12:
    return "No more files";
  case 0x13:
    return "Disk write-protected";
  case 0x15:
    return "Drive not ready";
  case 0x1D:
    return "Write fault";
  case 0x1E:
    return "Read fault";
  case 0x1F:
    return "General failure";
  case 0x20:
    return "Sharing violation";
  case 0x21:
    return "Lock violation";
  case 0x27:
    return "Insufficient disk space";
  case fail_on_critical:
    return "Critical error";
  case name_too_long:
    return "File name too long";
  case same_file_output:
    return "input and output are the same file";
  case is_directory:
    return "Is a directory";
  default:
    return "Unknown error";
  }
}

// DOS takes the bytes of a name as they are, in its own code page.
const char* sys_shown_name(const char* name, char*, size_t) {
  return name;
}

// A device is no file: the same device may be read and written at once.
bool sys_same_file(int handle, const char* path) {
  if (is_device(handle)) return false;
  char name[path_max];
  if (!canonical_name(path, name)) return false;
  for (const opened_name& o : opened) {
    if (!o.used || o.handle != handle) continue;
    return __builtin_strcmp(o.name, name) == 0;
  }
  return same_content(handle, path);
}

// Whether two inherited handles share a file shows only once the output is
// written: here the watch is set where drive, size and time agree, and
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

// IOCTL "get device information": bit 7 set for a device, bit 0 for the
// console's input.
bool sys_is_terminal(int handle) {
  uint32_t info;
  return device_info(handle, &info) && (info & 0x81) == 0x81;
}

void sys_exit(int status) {
  dos_regs r{0x4C00 | (uint32_t(status) & 0xFF), 0, 0, 0, 0, 0};
  int21(r);
  __builtin_unreachable();
}

// DOS has no text of its own for a directory where a file was asked for
// (opening one is "access denied"): the program says what it is.
int error_is_directory() {
  return is_directory;
}
int error_name_too_long() {
  return name_too_long;
}

// Replacing a file named by the data. DOS has no call that replaces a file
// in one step: the bytes go to ZEFUNPAC.$$n (a digit, the first name free)
// in the same directory, and when they are complete the old file is
// deleted and the new one renamed into its place. Until then the old file
// is untouched; between the two calls only the new file has the name. The
// temporary file is closed before either call: DOS must not see a file
// renamed or deleted while a handle holds it.
namespace {

// Room for the directory part of a path and the temporary file's name.
char temp_path[path_max + sizeof "ZEFUNPAC.$$0"];
const char* replaced; // the name the temporary file will take

// Delete (int 21h 41h) and rename (56h): a name in DS:DX, the new one in
// ES:DI.
[[gnu::noinline]] int name_call(uint32_t function, const char* path, const char* new_path) {
  dos_regs r{function, 0, 0, near_ptr(path), 0, near_ptr(new_path)};
  return int21(r) ? error_code(r) : 0;
}

int delete_file(const char* path) {
  return name_call(0x4100, path, nullptr);
}

} // namespace

int sys_create_beside(const char* path, int* handle) {
  if (int err = check_target(path)) return err;
  // What is at the name is opened for writing and closed unwritten: a
  // device is refused, and a read-only file or a directory as DOS refuses
  // to write it, before anything is made.
  int err = open_with(0x3D01, path, handle);
  if (!err) {
    bool device = is_device(*handle);
    sys_close(*handle);
    if (device) return refuse_device;
  } else if (err != file_not_found) {
    return err;
  }
  size_t at = 0;
  for (size_t k = 0; path[k]; ++k)
    if (is_dir_separator(temp_path[k] = path[k])) at = k + 1;
  __builtin_memcpy(temp_path + at, "ZEFUNPAC.$$0", sizeof "ZEFUNPAC.$$0");
  // Create new (int 21h 5Bh) fails with 50h where the name is taken.
  while ((err = open_with(0x5B00, temp_path, handle)) == 0x50 && temp_path[at + 11]++ < '9') {
  }
  replaced = path;
  return err;
}

// A failure before the old file is deleted removes the temporary file; once
// it is deleted, the temporary file holds the only copy and stays.
int sys_replace(int handle) {
  int err = sys_close(handle);
  bool old_gone = false;
  if (!err) {
    err = delete_file(replaced);
    old_gone = !err;
    if (err == file_not_found) err = 0;
  }
  if (!err && !(err = name_call(0x5600, temp_path, replaced))) return 0;
  if (!old_gone) delete_file(temp_path);
  return err;
}

void sys_discard(int handle) {
  sys_close(handle);
  delete_file(temp_path);
}
