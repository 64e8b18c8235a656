// Replacing a file named by the data: the bytes go to a new hidden file in
// the same directory, which MoveFileExW puts in place, replacing the old
// file in one step, once it is complete. Until then the file at the name is
// untouched; Ctrl-C, Ctrl-Break and a closed console window remove the
// temporary file before the program ends.
#include "backend.h"
#include "handles.h"
#include "temp_name.h"
#include "wide_path.h"

namespace {

// The temporary file is hidden too: "dir" and the usual searches pass it
// over.
wchar_t target_w[wide_path_max];
wchar_t temp_w[wide_path_max];
char temp[path_max];
// Read by the console event handler, which runs on a thread of its own.
volatile LONG temp_exists;
DWORD final_attributes;

// What the file at the name keeps of its attributes; read-only files are
// refused before this point, as they were.
constexpr DWORD kept_attributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Ends the program as the system's own handling would, with the status of
// a program that Ctrl-C ended: under wine that handling ends it with status
// 0, which a batch file or script would take for success.
constexpr UINT control_c_exit = 0xC000013A;

BOOL WINAPI remove_temp_on_event(DWORD) {
  if (temp_exists) DeleteFileW(temp_w);
  ExitProcess(control_c_exit);
}

// The file at the name, checked as sys_create checks it, without a change:
// opened as itself (a link or junction is not followed) for writing, so that
// a read-only file, a file another program holds for itself and a device
// are refused as before. The handle shares everything: another decoder
// checking the same name at the same moment, or putting its file in place,
// is no reason to refuse. *attributes gets its attributes, 0 when there is
// none.
int check_target(DWORD* attributes) {
  constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE h = CreateFileW(target_w, GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  *attributes = 0;
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    return err == ERROR_FILE_NOT_FOUND ? 0 : int(err);
  }
  BY_HANDLE_FILE_INFORMATION info;
  constexpr DWORD not_plain = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
  bool plain = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
               !(info.dwFileAttributes & not_plain);
  CloseHandle(h);
  if (!plain) return refuse_not_regular;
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
  if (!temp_path_beside(path, temp, path_max, &state)) return ERROR_FILENAME_EXCED_RANGE;
  return to_wide_path(temp, temp_w);
}

void remove_temp() {
  DeleteFileW(temp_w);
  temp_exists = 0;
}

// Another program may hold the old file open for a moment (a second
// decoder putting its own file in place, a virus scanner, an indexer), which
// refuses the move: it is tried again for up to a second.
int move_into_place() {
  for (int tries = 0;; ++tries) {
    if (MoveFileExW(temp_w, target_w, MOVEFILE_REPLACE_EXISTING)) return 0;
    DWORD err = GetLastError();
    if (tries == 20 || (err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION))
      return int(err);
    Sleep(50);
  }
}

} // namespace

int sys_create_beside(const char* path, int* handle) {
  static bool handler_set;
  if (!handler_set) handler_set = SetConsoleCtrlHandler(remove_temp_on_event, TRUE);
  if (int err = to_wide_path(path, target_w)) return err;
  if (names_an_alias(target_w)) return refuse_alias;
  DWORD old_attributes;
  if (int err = check_target(&old_attributes)) return err;
  final_attributes = old_attributes ? (old_attributes & kept_attributes) | FILE_ATTRIBUTE_ARCHIVE
                                    : FILE_ATTRIBUTE_ARCHIVE;
  for (int tries = 0; tries < 100; ++tries) {
    if (int err = name_temp(path)) return err;
    // No other program may open it while it is written; deleting it is
    // left open for the console event handler.
    HANDLE h = CreateFileW(temp_w, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      temp_exists = 1;
      if (int err = keep_handle(h, handle)) {
        remove_temp();
        return err;
      }
      return 0;
    }
    DWORD err = GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) return int(err);
  }
  return ERROR_FILE_EXISTS;
}

int sys_replace(int handle) {
  int err = sys_close(handle);
  if (!err && !SetFileAttributesW(temp_w, final_attributes)) err = int(GetLastError());
  if (!err) err = move_into_place();
  if (err)
    remove_temp();
  else
    temp_exists = 0;
  return err;
}

void sys_discard(int handle) {
  sys_close(handle);
  remove_temp();
}
