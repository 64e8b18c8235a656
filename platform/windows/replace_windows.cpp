// Replacing a file named by the data: the bytes go to a new hidden file in
// the same directory, which is renamed over the old file in one step once it
// is complete. Until then the file at the name is untouched. The temporary
// file is marked for deletion from the moment it exists, so that the system
// removes it however the program ends (Ctrl-C, a closed console window, the
// task manager, a crash); the mark is taken off only for each try of the
// rename (a program ended in that instant leaves it, never a wrong file). The
// rename goes through the handle the bytes were written to, after a check
// that the temporary name still leads to that very file: a file another
// program put at that name is never put in place.
#include "backend.h"
#include "handles.h"
#include "output_dir.h"
#include "temp_name.h"
#include "wide_path.h"

namespace {

// The temporary file is hidden too: "dir" and the usual searches pass it
// over.
wchar_t target_w[wide_path_max];
wchar_t temp_w[wide_path_max];
// The directory part of a name of path_max bytes and the temporary name.
char temp[path_max + temp_name_size];
DWORD final_attributes;

// What the file at the name keeps of its attributes; read-only files are
// refused before this point.
constexpr DWORD kept_attributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The file at the name, checked without a change: opened as itself (a link
// or junction is not followed) for writing, so that a file another program
// holds for itself and a device are refused, and a read-only file also
// where that open succeeds. The handle shares everything: another decoder
// checking the same name at the same moment, or putting its file in place,
// is no reason to refuse. *attributes gets its attributes, 0 when there is
// none.
int check_target(DWORD* attributes) {
  constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  *attributes = 0;
  // Anything there, a link or a directory too, is kept.
  if (keep_existing && GetFileAttributesW(target_w) != INVALID_FILE_ATTRIBUTES)
    return refuse_exists;
  HANDLE h = CreateFileW(target_w, GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND) return 0;
    // The running program, which the system holds for itself, says so.
    file_id id;
    if (file_id_of_path(target_w, &id))
      if (int refusal = run_file_refusal(id)) return refusal;
    if (err == ERROR_ACCESS_DENIED) return access_denied_or_directory(target_w);
    return int(err);
  }
  BY_HANDLE_FILE_INFORMATION info;
  constexpr DWORD not_plain = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
  bool plain = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
               !(info.dwFileAttributes & not_plain);
  file_id id;
  bool known = plain && file_id_of_handle(h, &id);
  CloseHandle(h);
  if (!plain) return refuse_not_regular;
  if (known)
    if (int refusal = run_file_refusal(id)) return refusal;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return ERROR_ACCESS_DENIED;
  *attributes = info.dwFileAttributes | FILE_ATTRIBUTE_ARCHIVE;
  return 0;
}

// The next temporary name beside path, in temp and temp_w.
int name_temp(const char* path) {
  static unsigned long long state;
  if (!state) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    state =
        ((unsigned long long)GetCurrentProcessId() << 32 ^ (unsigned long long)now.QuadPart) | 1;
  }
  if (!temp_path_beside(path, temp, sizeof temp, &state)) return ERROR_FILENAME_EXCED_RANGE;
  return to_wide_output_path(temp, temp_w);
}

// Whether the system deletes the file open as h when its last handle
// closes.
bool mark_for_deletion(HANDLE h, bool on) {
  FILE_DISPOSITION_INFO d{};
  d.DeleteFile = on;
  return SetFileInformationByHandle(h, FileDispositionInfo, &d, sizeof d);
}

// The same file: volume serial number and file index.
bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// 0 when the temporary name still leads to the file open as h, else
// refuse_temp_replaced (another file there, or none). The name is opened as
// itself, a link not followed, with access 0, which no sharing refuses.
int check_temp_is(HANDLE h) {
  constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  BY_HANDLE_FILE_INFORMATION ours, named;
  if (!GetFileInformationByHandle(h, &ours)) return int(GetLastError());
  HANDLE n = CreateFileW(temp_w, 0, share_all, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (n == INVALID_HANDLE_VALUE) return refuse_temp_replaced;
  bool got = GetFileInformationByHandle(n, &named);
  CloseHandle(n);
  return got && same_file(ours, named) ? 0 : refuse_temp_replaced;
}

// The rename takes the target as a full path in the system's own "\??\"
// form: a name without one would be taken from the current directory by
// some systems and from the file's own directory by others.
struct {
  FILE_RENAME_INFO info;
  wchar_t room[wide_path_max + 8];
} rename_to;

int name_the_target() {
  static wchar_t full[wide_path_max];
  DWORD n = GetFullPathNameW(target_w, DWORD(wide_path_max), full, nullptr);
  if (n == 0) return int(GetLastError());
  if (n >= wide_path_max) return ERROR_FILENAME_EXCED_RANGE;
  const wchar_t* prefix = L"\\??\\";
  const wchar_t* rest = full;
  if (full[0] == L'\\' && full[1] == L'\\' && full[2] == L'?' && full[3] == L'\\') {
    rest = full + 4; // "\\?\X:\..." and "\\?\UNC\..." already are
  } else if (full[0] == L'\\' && full[1] == L'\\') {
    prefix = L"\\??\\UNC\\";
    rest = full + 2;
  }
  wchar_t* out = rename_to.info.FileName;
  size_t at = 0;
  for (; *prefix; ++prefix)
    out[at++] = *prefix;
  for (; *rest; ++rest)
    out[at++] = *rest;
  out[at] = L'\0';
  rename_to.info.ReplaceIfExists = !keep_existing;
  rename_to.info.RootDirectory = nullptr;
  rename_to.info.FileNameLength = DWORD(at * sizeof(wchar_t));
  return 0;
}

// Another program may hold the old file open for a moment (a second
// decoder putting its own file in place, a virus scanner, an indexer), which
// refuses the rename: it is tried again for up to a second. The system
// renames no file marked for deletion, so the mark is taken off for each
// try only, and between tries the file still goes with the program, however
// it ends. Each try first checks that the temporary name still leads to the
// run's own file.
int rename_into_place(HANDLE h) {
  DWORD size = DWORD(sizeof rename_to.info + rename_to.info.FileNameLength);
  for (int tries = 0;; ++tries) {
    if (!mark_for_deletion(h, false)) return int(GetLastError());
    if (int err = check_temp_is(h)) return err;
    if (SetFileInformationByHandle(h, FileRenameInfo, &rename_to, size)) return 0;
    DWORD err = GetLastError();
    mark_for_deletion(h, true);
    // A file appeared at the name while existing files are kept.
    if (keep_existing && err == ERROR_ALREADY_EXISTS) return refuse_exists;
    if (tries == 20 || (err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION))
      return int(err);
    Sleep(50);
  }
}

// Gives the file open as h its final attributes and puts it at the target's
// name.
int put_in_place(HANDLE h) {
  FILE_BASIC_INFO basic{}; // times of zero are left as they are
  basic.FileAttributes = final_attributes;
  if (!SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic))
    return int(GetLastError());
  if (int err = name_the_target()) return err;
  return rename_into_place(h);
}

// The name as a wide path in target_w, and the checks of what is at it.
int check_path(const char* path, DWORD* attributes) {
  if (int err = to_wide_output_path(path, target_w)) return err;
  if (names_another_file(path, target_w)) return refuse_alias;
  return check_target(attributes);
}

} // namespace

int sys_check_beside(const char* path) {
  DWORD attributes;
  int err = check_path(path, &attributes);
  return err ? err : note_listed(target_w);
}

int sys_create_beside(const char* path, int* handle) {
  DWORD old_attributes;
  if (int err = check_path(path, &old_attributes)) return err;
  final_attributes = old_attributes ? (old_attributes & kept_attributes) | FILE_ATTRIBUTE_ARCHIVE
                                    : FILE_ATTRIBUTE_ARCHIVE;
  for (int tries = 0; tries < 100; ++tries) {
    if (int err = name_temp(path)) return err;
    // No other program may open it while it is written.
    constexpr DWORD access = GENERIC_WRITE | DELETE;
    HANDLE h = CreateFileW(temp_w, access, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      if (!mark_for_deletion(h, true)) {
        int err = int(GetLastError());
        CloseHandle(h);
        DeleteFileW(temp_w);
        return err;
      }
      return keep_handle(h, handle); // a full table closes h, and the file goes
    }
    DWORD err = GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) return int(err);
  }
  return ERROR_FILE_EXISTS;
}

// A name the user gave is replaced as one from the data: a link or junction
// at it is no plain file, and the caller writes through it as the system
// opens it.
int sys_create_beside_named(const char* path, int* handle) {
  return sys_create_beside(path, handle);
}

// On failure the file is marked for deletion again and goes with its
// handle; a file another program put at the temporary name stays.
int sys_replace(int handle) {
  HANDLE h = system_handle(handle);
  int err = put_in_place(h);
  file_id made;
  if (err)
    mark_for_deletion(h, true);
  else if (file_id_of_handle(h, &made))
    note_run_made(made);
  int closed = sys_close(handle);
  return err ? err : closed;
}

void sys_discard(int handle) {
  sys_close(handle);
}
