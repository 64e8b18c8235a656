// backend.h for the web page and Node.js: files live on the JavaScript side
// (host.h), in a flat set without directories. Error codes and their texts
// are those of Linux, so that messages read as the POSIX programs write them.
#include "backend.h"
#include "host.h"

namespace {

constexpr int err_no_such_file = 2;  // ENOENT
constexpr int err_bad_handle = 9;    // EBADF
constexpr int err_no_memory = 12;    // ENOMEM
constexpr int err_is_directory = 21; // EISDIR
constexpr int err_too_long = 36;     // ENAMETOOLONG
// A single name component longer than this is refused by the usual file
// systems, so a name the programs could not create elsewhere fails here too.
constexpr size_t name_component_max = 255;

int result(int r, int* handle) {
  if (r < 0) return -r;
  *handle = r;
  return 0;
}

// The file a name makes is its last component; a name that ends in "/", "."
// or ".." makes none (".." is refused before this), and no component may
// exceed what a file system takes.
int check_new_name(const char* path) {
  const char* last = path;
  for (const char* p = path; *p; ++p) {
    if (*p != '/') continue;
    if (size_t(p - last) > name_component_max) return err_too_long;
    last = p + 1;
  }
  size_t len = __builtin_strlen(last);
  if (len > name_component_max) return err_too_long;
  if (len == 0 || (len == 1 && last[0] == '.')) return err_is_directory;
  return 0;
}

} // namespace

name_rules system_name_rules = posix_name_rules;

// The rules of the system the decoded files go to (ZEF_RULES_*), for the
// runs that follow: 0, or -1 for an unknown set, which changes nothing.
extern "C" __attribute__((export_name("web_set_rules"))) int web_set_rules(int set) {
  switch (set) {
  case ZEF_RULES_POSIX:
    system_name_rules = posix_name_rules;
    return 0;
  case ZEF_RULES_DOS:
    system_name_rules = dos_name_rules;
    return 0;
  case ZEF_RULES_WINDOWS:
    system_name_rules = windows_name_rules;
    return 0;
  default:
    return -1;
  }
}

int sys_open_read(const char* path, int* handle) {
  return result(host_open_read(path), handle);
}

int sys_create_any(const char* path, int* handle) {
  if (int err = check_new_name(path)) return err;
  return result(host_create(path), handle);
}

// Every file the host creates is a new one in a set of the run's own: no
// file of the user's is there to be replaced, so the file is written under
// its name at once and nothing is renamed.
int sys_create_beside(const char* path, int* handle) {
  return sys_create_any(path, handle);
}

int sys_create_beside_named(const char* path, int* handle) {
  return sys_create_any(path, handle);
}

int sys_replace(int handle) {
  return sys_close(handle);
}

void sys_discard(int handle) {
  sys_close(handle);
}

int sys_close(int handle) {
  int r = host_close(handle);
  return r < 0 ? -r : 0;
}

int sys_read(int handle, void* dst, size_t n, size_t* done) {
  int r = host_read(handle, dst, n);
  *done = r < 0 ? 0 : size_t(r);
  return r < 0 ? -r : 0;
}

int sys_write(int handle, const void* src, size_t n, size_t* done) {
  int r = host_write(handle, src, n);
  *done = r < 0 ? 0 : size_t(r);
  return r < 0 ? -r : 0;
}

const char* sys_error_text(int err) {
  switch (err) {
  case err_no_such_file:
    return "No such file or directory";
  case err_bad_handle:
    return "Bad file descriptor";
  case err_no_memory:
    return "Cannot allocate memory";
  case err_is_directory:
    return "Is a directory";
  case err_too_long:
    return "File name too long";
  default:
    return "Input/output error";
  }
}

// Names are bytes on this side and on the JavaScript side alike.
const char* sys_shown_name(const char* name, char*, size_t) {
  return name;
}

// Every file is a byte array of its own: no two names or handles share one,
// and nobody types at a terminal.
bool sys_same_file(int, const char*) {
  return false;
}

bool sys_same_regular_file(int, int) {
  return false;
}

bool sys_is_terminal(int) {
  return false;
}

// Output goes to memory, never to a pipe.
void sys_keep_running_on_broken_pipe() {}

void sys_exit(int status) {
  host_exit(status);
}

int error_is_directory() {
  return err_is_directory;
}
int error_name_too_long() {
  return err_too_long;
}

// A search finds the file a pattern names; wildcards find nothing, since the
// files have no directory to list. (The other backends share find.cpp,
// which lists directories.)
unsigned _dos_findfirst(const char* pattern, unsigned, find_t* rec) {
  int r = host_open_read(pattern);
  if (r < 0) return unsigned(-r);
  host_close(r);
  size_t len = __builtin_strlen(pattern), dir_len = dir_part_len(pattern);
  if (len >= sizeof rec->path || len - dir_len >= find_name_max) return err_too_long;
  __builtin_memcpy(rec->path, pattern, len + 1);
  rec->dir_len = dir_len;
  rec->name = rec->path + dir_len;
  return 0;
}

unsigned _dos_findnext(find_t*) {
  return err_no_such_file;
}

bool is_dir_separator(char c) {
  return c == '/';
}
