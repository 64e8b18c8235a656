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

// Where canon, a fully qualified name, lies below the current directory:
// the rest of it past the current directory's own name; null when it lies
// elsewhere.
const char* below_current_dir(const char* canon) {
  char here[path_max];
  if (!canonical_name(".", here)) return nullptr;
  size_t n = __builtin_strlen(here);
  if (n == 0 || here[n - 1] != '\\') here[n++] = '\\'; // "C:\" ends in one already
  return __builtin_memcmp(canon, here, n) == 0 && canon[n] != '\0' ? canon + n : nullptr;
}

// The length path would have as DOS spells it in full, if DOS kept every
// component as it is: the components but "." and empty ones, one separator
// between each two. DOS cuts a longer name to eight characters and a longer
// extension to three, and drops blanks at their ends; changing the case
// keeps the length.
size_t spelled_length(const char* path) {
  size_t total = 0;
  for (const char* p = path; *p;) {
    const char* start = p;
    while (*p && !is_dir_separator(*p))
      ++p;
    size_t len = size_t(p - start);
    if (len > 1 || (len == 1 && *start != '.')) total += len + 1;
    if (*p) ++p;
  }
  return total - (total != 0);
}

// DOS reports a path longer than it takes as "path not found", as for a
// directory that is not there; a relative path whose full form would pass
// DOS's limit is called too long.
int path_error(int err, const char* path) {
  char here[path_max];
  if (err != path_not_found || !canonical_name(".", here)) return err;
  return __builtin_strlen(here) + 1 + __builtin_strlen(path) >= dos_path_limit ? name_too_long
                                                                               : err;
}

// The running program's bytes as DOS loaded them (com.ld).
extern "C" const unsigned char __image_start[], __image_end[];

// True when the file open as handle holds exactly the running program's
// bytes: the program's own file, whatever drive, directory or spelling led
// to it (a second drive letter on the same folder, a network drive, SUBST).
bool is_own_image(int handle) {
  uint32_t size, at;
  uint32_t image_size = uint32_t(__image_end - __image_start);
  if (!seek(handle, 2, 0, &size) || size != image_size || !seek(handle, 0, 0, &at)) return false;
  unsigned char chunk[256];
  for (at = 0; at < size;) {
    size_t n = 0;
    if (sys_read(handle, chunk, sizeof chunk, &n) || n == 0 || n > size - at ||
        __builtin_memcmp(chunk, __image_start + at, n) != 0)
      return false;
    at += uint32_t(n);
  }
  return true;
}

// What DOS itself makes of a name, and what is there, before anything is
// created. For a name from the data (from_data) the name rules refuse what
// leads away already; DOS's own reading of the path is asked again, so that
// a spelling the rules do not know cannot reach beyond the current
// directory. A name the user gave may lead anywhere, and is made as DOS
// makes it, shortened or not. The running program's
// own file is not replaced either, found by its name or by its bytes: every
// later run would execute what the data brought. A name that DOS shortens
// (LongFileName1.txt is LONGFILE.TXT) is made only where nothing is at the
// shortened name: whatever is there, the user's own REPORT.HTM for
// report.html or what an earlier section of this run made for another long
// name, carries another name than the header's. (DOS runs one program at a
// time: what this run made is there until it ends.) A directory, a volume
// label or a read-only file is refused by its attributes, as some file
// systems (DOSBox's FAT images) would open and delete a read-only file. What
// is there is then opened for writing and closed unwritten: a device is
// refused, and a file DOS will not let us write, with DOS's error.
int check_target(const char* path, bool from_data) {
  char canon[path_max];
  dos_regs r{0x6000, 0, 0, 0, near_ptr(path), near_ptr(canon)};
  if (int21(r)) return path_error(error_code(r), path);
  const char* below = from_data ? below_current_dir(canon) : nullptr;
  if (from_data && !below) return refuse_outside_dir;
  char self[path_max];
  if (*program_path() && canonical_name(program_path(), self) && __builtin_strcmp(canon, self) == 0)
    return access_denied;
  uint32_t attributes;
  if (attributes_of(path, &attributes)) {
    if (from_data && spelled_length(path) != __builtin_strlen(below)) return refuse_alias;
    if (int refusal = refusal_by_attributes(attributes)) return refusal;
  }
  int h;
  if (int err = open_with(0x3D02, path, &h))
    return err == file_not_found ? 0 : path_error(err, path);
  int refusal = is_device(h) ? refuse_device : is_own_image(h) ? access_denied : 0;
  sys_close(h);
  return refusal;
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

namespace {

// Inlined into each entry, so that a program keeps only the one it calls.
[[gnu::always_inline]] inline int create_beside(const char* path, bool from_data, int* handle) {
  if (int err = check_target(path, from_data)) return err;
  size_t at = dir_part_len(path);
  __builtin_memcpy(temp_path, path, at);
  __builtin_memcpy(temp_path + at, "ZEFUNPAC.$$0", sizeof "ZEFUNPAC.$$0");
  // A name that is taken, by a file a stopped run left or by a directory, is
  // passed over for the next digit. It is asked for before the create
  // new (int 21h 5Bh): some file systems (DOSBox's FAT images) would add a
  // second entry of the name beside a directory.
  int err = temp_names_taken;
  for (char& digit = temp_path[at + 11]; digit <= '9'; ++digit) {
    uint32_t attributes;
    if (attributes_of(temp_path, &attributes)) continue;
    err = open_with(0x5B00, temp_path, handle);
    break;
  }
  replaced = path;
  return path_error(create_error(err, temp_path, at), temp_path);
}

} // namespace

int sys_create_beside(const char* path, int* handle) {
  return create_beside(path, true, handle);
}

int sys_create_beside_named(const char* path, int* handle) {
  return create_beside(path, false, handle);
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
