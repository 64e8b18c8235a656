// Creating and replacing the files that the data names. DOS has no call
// that replaces a file in one step: the bytes go to ZEFUNPAC.$$n (a digit,
// the first name free) in the same directory, and when they are complete
// the old file is deleted and the new one renamed into its place. Until
// then the old file is untouched; between the two calls only the new file
// has the name. The temporary file is closed before either call: DOS must
// not see a file renamed or deleted while a handle holds it.
#include "backend.h"
#include "dos_files.h"
#include "program_path.h"

namespace {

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
