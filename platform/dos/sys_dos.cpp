// MS-DOS backend: file handles through int 21h.
#include "backend.h"
#include "int21.h"
#include "stream.h"

namespace {

// DOS error code for a write that stored fewer bytes than asked: the disk is
// full (DOS itself reports no error then, only a short count).
constexpr int disk_full = 0x27;
// A name longer than DOS paths can be is found by the programs, never by
// DOS: a code of the program's own, above every DOS error code.
constexpr int name_too_long = 0x100;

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

int open_with(uint32_t function, const char* path, int* handle) {
  // CX is the attribute of a created file (0: plain); AL the access mode.
  dos_regs r{function, 0, 0, near_ptr(path), 0, 0};
  if (int21(r)) return int(r.ax & 0xFFFF);
  *handle = int(r.ax & 0xFFFF);
  remember(*handle, path);
  return 0;
}

} // namespace

int sys_open_read(const char* path, int* handle) {
  return open_with(0x3D00, path, handle);
}

int sys_create(const char* path, int* handle) {
  return open_with(0x3C00, path, handle);
}

int sys_create_any(const char* path, int* handle) {
  return open_with(0x3C00, path, handle);
}

int sys_close(int handle) {
  forget(handle);
  dos_regs r{0x3E00, uint32_t(handle), 0, 0, 0, 0};
  return int21(r) ? int(r.ax & 0xFFFF) : 0;
}

int sys_read(int handle, void* dst, size_t n, size_t* done) {
  dos_regs r{0x3F00, uint32_t(handle), uint32_t(n > 0xFFF0 ? 0xFFF0 : n), near_ptr(dst), 0, 0};
  bool failed = int21(r);
  *done = failed ? 0 : size_t(r.ax & 0xFFFF);
  return failed ? int(r.ax & 0xFFFF) : 0;
}

int sys_write(int handle, const void* src, size_t n, size_t* done) {
  *done = 0;
  if (n == 0) return 0; // a write of zero bytes would truncate the file
  dos_regs r{0x4000, uint32_t(handle), uint32_t(n > 0xFFF0 ? 0xFFF0 : n), near_ptr(src), 0, 0};
  if (int21(r)) return int(r.ax & 0xFFFF);
  *done = size_t(r.ax & 0xFFFF);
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
  case name_too_long:
    return "File name too long";
  default:
    return "Unknown error";
  }
}

bool sys_same_file(int handle, const char* path) {
  char name[path_max];
  if (!canonical_name(path, name)) return false;
  for (const opened_name& o : opened) {
    if (!o.used || o.handle != handle) continue;
    size_t k = 0;
    while (o.name[k] == name[k] && name[k])
      ++k;
    return o.name[k] == name[k];
  }
  return false;
}

// DOS cannot tell which file lies behind a handle it did not open for us:
// standard input and output redirected to one file go unnoticed.
bool sys_same_regular_file(int, int) {
  return false;
}

// IOCTL "get device information": bit 7 set for a device, bit 0 for the
// console's input.
bool sys_is_terminal(int handle) {
  dos_regs r{0x4400, uint32_t(handle), 0, 0, 0, 0};
  if (int21(r)) return false;
  return (r.dx & 0x81) == 0x81;
}

void sys_exit(int status) {
  dos_regs r{0x4C00 | (uint32_t(status) & 0xFF), 0, 0, 0, 0, 0};
  int21(r);
  __builtin_unreachable();
}

int error_no_such_file() {
  return 0x02;
}
// Opening a directory as a file is refused with "access denied" on DOS.
int error_is_directory() {
  return 0x05;
}
int error_name_too_long() {
  return name_too_long;
}
