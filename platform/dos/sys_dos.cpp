// MS-DOS backend: file handles through int 21h.
#include "backend.h"
#include "dos_files.h"

namespace {

// Canonical names of the files this program opened, for sys_same_file: DOS
// cannot name the file behind a handle, so the name is kept at open time.
struct opened_file {
  bool used;
  int handle;
  char name[path_max];
};
opened_file opened[stream_slots];

void remember(int handle, const char* path) {
  for (opened_file& o : opened) {
    if (o.used) continue;
    o.used = canonical_name(path, o.name);
    o.handle = handle;
    return;
  }
}

void forget(int handle) {
  for (opened_file& o : opened)
    if (o.used && o.handle == handle) o.used = false;
}

} // namespace

// Called from many places: one copy of the call takes fewer bytes.
[[gnu::noinline]] bool canonical_name(const char* path, char* out) {
  dos_regs r{0x6000, 0, 0, 0, near_ptr(path), near_ptr(out)};
  return !int21(r);
}

bool attributes_of(const char* path, uint32_t* attributes) {
  dos_regs r{0x4300, 0, 0, near_ptr(path), 0, 0};
  bool failed = int21(r);
  *attributes = (failed ? r.ax : r.cx) & 0xFFFF;
  return !failed;
}

int refusal_by_attributes(uint32_t attributes) {
  if (attributes & directory_attribute) return is_directory;
  if (attributes & volume_label_attribute) return volume_label;
  return attributes & read_only_attribute ? access_denied : 0;
}

int create_error(int err, const char* path, size_t dir_len) {
  if (err != file_not_found) return err;
  char dir[path_max];
  __builtin_memcpy(dir, path, dir_len);
  dir[dir_len] = '\0';
  bool is_dir;
  return dir_len == 0 || sys_path_kind(dir, &is_dir) == 0 ? directory_full : err;
}

const char* opened_name(int handle) {
  for (const opened_file& o : opened)
    if (o.used && o.handle == handle) return o.name;
  return nullptr;
}

// A call that failed because the critical error handler answered "fail"
// returns 0x53 only; DOS keeps the error that caused it (write-protected
// disk, drive not ready, ...) for int 21h 59h, which also destroys DS, ES
// and BP.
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

bool seek(int handle, uint32_t origin, uint32_t offset, uint32_t* at) {
  dos_regs r{0x4200 | origin, uint32_t(handle), offset >> 16, offset & 0xFFFF, 0, 0};
  if (int21(r)) return false;
  *at = (r.dx & 0xFFFF) << 16 | (r.ax & 0xFFFF);
  return true;
}

bool (*after_write)(int handle, size_t done);

int sys_open_read(const char* path, int* handle) {
  return open_with(0x3D00, path, handle);
}

// What is at the name is asked first: DOS's own create refuses a directory
// or a read-only file, but some file systems (DOSBox's FAT images) would
// truncate the file, or add a second entry of the name beside the directory.
int sys_create_any(const char* path, int* handle) {
  uint32_t attributes;
  if (attributes_of(path, &attributes))
    if (int refusal = refusal_by_attributes(attributes)) return refusal;
  int err = open_with(0x3C00, path, handle);
  return err ? create_error(err, path, dir_part_len(path)) : 0;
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
  if (after_write && *done && after_write(handle, *done)) {
    *done = 0;
    return same_file_output;
  }
  return *done == 0 ? disk_full : 0;
}

// DOS takes the bytes of a name as they are, in its own code page.
const char* sys_shown_name(const char* name, char*, size_t) {
  return name;
}

// IOCTL "get device information": bit 7 set for a device, bit 0 for the
// console's input.
bool sys_is_terminal(int handle) {
  uint32_t info;
  return device_info(handle, &info) && (info & 0x81) == 0x81;
}

// DOS has no pipes that end a program.
void sys_keep_running_on_broken_pipe() {}

void sys_exit(int status) {
  dos_regs r{0x4C00 | (uint32_t(status) & 0xFF), 0, 0, 0, 0, 0};
  int21(r);
  __builtin_unreachable();
}
