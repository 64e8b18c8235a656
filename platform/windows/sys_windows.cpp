// Windows backend: file handles through the wide calls of kernel32, messages
// to a console as UTF-16, everything else as bytes.
#include "backend.h"
#include "handles.h"
#include "output_dir.h"
#include "wide_path.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// Standard input, output and error, then the files the program opens.
constexpr int handle_count = 3 + stream_slots;
HANDLE handles[handle_count];
bool looked_up[3];
// Whether a handle is a console, asked once per handle (-1: not yet).
signed char console_state[handle_count] = {-1, -1, -1, -1, -1, -1, -1, -1};

wchar_t path_w[wide_path_max];

HANDLE handle_of(int handle) {
  if (handle < 0 || handle >= handle_count) return INVALID_HANDLE_VALUE;
  if (handle < 3 && !looked_up[handle]) {
    static const DWORD std_ids[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    handles[handle] = GetStdHandle(std_ids[handle]);
    looked_up[handle] = true;
  }
  return handles[handle];
}

bool is_console(int handle) {
  if (handle < 0 || handle >= handle_count) return false;
  if (console_state[handle] < 0) {
    DWORD mode;
    console_state[handle] = GetConsoleMode(handle_of(handle), &mode) ? 1 : 0;
  }
  return console_state[handle] == 1;
}

int keep(HANDLE h, int* handle) {
  for (int k = 3; k < handle_count; ++k) {
    if (handles[k]) continue;
    handles[k] = h;
    console_state[k] = -1;
    *handle = k;
    return 0;
  }
  CloseHandle(h);
  return ERROR_TOO_MANY_OPEN_FILES;
}

// Bytes of the longest prefix of s[0..n) that ends on a whole UTF-8
// sequence; all n when the cut would leave nothing (bad bytes are shown as
// replacement characters then).
size_t whole_utf8(const unsigned char* s, size_t n) {
  size_t start = n;
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    if ((s[n - back] & 0xC0) != 0x80) {
      start = n - back;
      break;
    }
  }
  if (start == n) return n;
  unsigned char lead = s[start];
  size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (start + need <= n || start == 0) return n;
  return start;
}

// A console shows UTF-16: the UTF-8 text is converted piece by piece.
int write_console(HANDLE h, const void* src, size_t n, size_t* done) {
  static wchar_t wide[4096];
  constexpr size_t piece_max = sizeof wide / sizeof wide[0];
  const unsigned char* s = static_cast<const unsigned char*>(src);
  size_t take = whole_utf8(s, n < piece_max ? n : piece_max);
  int len = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(s), int(take), wide,
                                int(piece_max));
  DWORD written = 0;
  if (len > 0 && !WriteConsoleW(h, wide, DWORD(len), &written, nullptr)) return int(GetLastError());
  *done = take;
  return 0;
}

// A console gives what is typed as UTF-16, whatever its code page (a read
// of bytes would give them in the console's code page, which no header
// name is written in): read so and passed on as UTF-8. The first half of a
// surrogate pair that a read cuts off waits for the second; n is a stream
// buffer, room for the UTF-8 of every unit read.
int read_console(HANDLE h, void* dst, size_t n, size_t* done) {
  static wchar_t wide[4096];
  static wchar_t held; // a high surrogate from the last read, or 0
  size_t room = n / 3 < sizeof wide / sizeof wide[0] - 1 ? n / 3 : sizeof wide / sizeof wide[0] - 1;
  *done = 0;
  for (;;) {
    size_t have = 0;
    if (held) wide[have++] = held;
    held = 0;
    DWORD got = 0;
    if (!ReadConsoleW(h, wide + have, DWORD(room - have), &got, nullptr))
      return int(GetLastError());
    if (got == 0) return 0; // the input has ended
    have += got;
    if (wide[have - 1] >= 0xD800 && wide[have - 1] <= 0xDBFF) held = wide[--have];
    if (have == 0) continue;
    int len = WideCharToMultiByte(CP_UTF8, 0, wide, int(have), static_cast<char*>(dst), int(n),
                                  nullptr, nullptr);
    if (len <= 0) return int(GetLastError());
    *done = size_t(len);
    return 0;
  }
}

// The system's text for err, in UTF-8, without its line end.
char error_text[1024];

} // namespace

int keep_handle(HANDLE h, int* handle) {
  return keep(h, handle);
}
HANDLE system_handle(int handle) {
  return handle_of(handle);
}

int sys_open_read(const char* path, int* handle) {
  if (int err = to_wide_path(path, path_w)) return err;
  HANDLE h =
      CreateFileW(path_w, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    return err == ERROR_ACCESS_DENIED ? access_denied_or_directory(path_w) : int(err);
  }
  return keep(h, handle);
}

int access_denied_or_directory(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  bool dir = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  return dir ? error_directory : ERROR_ACCESS_DENIED;
}

int refuse_read_only(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info)) return 0;
  return info.dwFileAttributes & FILE_ATTRIBUTE_READONLY ? ERROR_ACCESS_DENIED : 0;
}

// A zefdoc is the user's own choice: a link there is followed, and a device
// (PRN, CON) is written to. A read-only file stays as it is: the file is
// opened first and truncated only once its attribute was read.
int sys_create_any(const char* path, int* handle) {
  if (int err = to_wide_path(path, path_w)) return err;
  HANDLE h = CreateFileW(path_w, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    return err == ERROR_ACCESS_DENIED ? access_denied_or_directory(path_w) : int(err);
  }
  int err = refuse_read_only(h);
  if (!err && GetFileType(h) == FILE_TYPE_DISK && !SetEndOfFile(h)) err = int(GetLastError());
  if (err) {
    CloseHandle(h);
    return err;
  }
  return keep(h, handle);
}

int sys_close(int handle) {
  HANDLE h = handle_of(handle);
  if (handle >= 3) handles[handle] = nullptr;
  return CloseHandle(h) ? 0 : int(GetLastError());
}

int sys_read(int handle, void* dst, size_t n, size_t* done) {
  if (is_console(handle)) return read_console(handle_of(handle), dst, n, done);
  DWORD got = 0;
  DWORD ask = n > (DWORD{1} << 30) ? (DWORD{1} << 30) : DWORD(n);
  *done = 0;
  if (ReadFile(handle_of(handle), dst, ask, &got, nullptr)) {
    *done = got;
    return 0;
  }
  DWORD err = GetLastError();
  // The writer of a pipe has gone: the input has ended.
  return err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF ? 0 : int(err);
}

int sys_write(int handle, const void* src, size_t n, size_t* done) {
  *done = 0;
  if (n == 0) return 0;
  HANDLE h = handle_of(handle);
  if (is_console(handle)) return write_console(h, src, n, done);
  DWORD put = 0;
  DWORD ask = n > (DWORD{1} << 30) ? (DWORD{1} << 30) : DWORD(n);
  if (!WriteFile(h, src, ask, &put, nullptr)) return int(GetLastError());
  *done = put;
  return put == 0 ? ERROR_DISK_FULL : 0;
}

const char* sys_error_text(int err) {
  if (err == error_directory) return "Is a directory";
  static wchar_t wide[512];
  DWORD flags =
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK;
  DWORD n = FormatMessageW(flags, nullptr, DWORD(err), 0, wide, 512, nullptr);
  while (n > 0 && (wide[n - 1] == L' ' || wide[n - 1] == L'\r' || wide[n - 1] == L'\n'))
    --n;
  if (n == 0 || !to_utf8(wide, int(n), error_text, sizeof error_text)) {
    // No text for this code: its number, as the system would show it.
    char digits[12];
    int k = sizeof digits;
    unsigned v = unsigned(err);
    digits[--k] = '\0';
    do {
      digits[--k] = char('0' + v % 10);
      v /= 10;
    } while (v);
    const char* head = "Error ";
    int at = 0;
    for (; head[at]; ++at)
      error_text[at] = head[at];
    for (; digits[k]; ++k)
      error_text[at++] = digits[k];
    error_text[at] = '\0';
  }
  return error_text;
}

// A name that is not valid UTF-8 is made in the ANSI code page (see
// to_wide_path): it is shown as the name the file gets.
const char* sys_shown_name(const char* name, char* buf, size_t cap) {
  static wchar_t wide[path_max];
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0) > 0) return name;
  int n = MultiByteToWideChar(CP_ACP, 0, name, -1, wide, int(path_max));
  return n > 0 && to_utf8(wide, -1, buf, cap) ? buf : name;
}

namespace {

file_id id_from(const BY_HANDLE_FILE_INFORMATION& info) {
  return file_id{info.dwVolumeSerialNumber,
                 (unsigned long long)info.nFileIndexHigh << 32 | info.nFileIndexLow};
}

} // namespace

bool file_id_of_handle(HANDLE h, file_id* id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  *id = id_from(info);
  return true;
}

// Opened with access 0, which no sharing refuses: also a running program.
bool file_id_of_path(const wchar_t* path, file_id* id) {
  HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool got = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
             !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(h);
  if (got) *id = id_from(info);
  return got;
}

// The same file is the same volume serial number and file index, whatever
// name, link or spelling leads to it; only files on disk count.
bool sys_same_file(int handle, const char* path) {
  BY_HANDLE_FILE_INFORMATION a;
  HANDLE h0 = handle_of(handle);
  if (GetFileType(h0) != FILE_TYPE_DISK || !GetFileInformationByHandle(h0, &a) ||
      (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  // path is a name from the data, taken where the files are made.
  file_id b;
  if (to_wide_output_path(path, path_w) || !file_id_of_path(path_w, &b)) return false;
  file_id ours = id_from(a);
  return ours.volume == b.volume && ours.index == b.index;
}

// Both handles on one file on disk: devices and pipes never feed back.
bool sys_same_regular_file(int a, int b) {
  HANDLE ha = handle_of(a), hb = handle_of(b);
  BY_HANDLE_FILE_INFORMATION ia, ib;
  if (GetFileType(ha) != FILE_TYPE_DISK || GetFileType(hb) != FILE_TYPE_DISK) return false;
  if (!GetFileInformationByHandle(ha, &ia) || !GetFileInformationByHandle(hb, &ib)) return false;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

bool sys_file_id(const char* path, file_id* id) {
  return to_wide_path(path, path_w) == 0 && file_id_of_path(path_w, id);
}

// The file the system started, by the full path it started it from.
bool sys_program_id(file_id* id) {
  DWORD n = GetModuleFileNameW(nullptr, path_w, DWORD(wide_path_max));
  return n > 0 && n < wide_path_max && file_id_of_path(path_w, id);
}

bool sys_is_terminal(int handle) {
  return is_console(handle);
}

// A write to a closed pipe fails with ERROR_NO_DATA already.
void sys_keep_running_on_broken_pipe() {}

void sys_exit(int status) {
  ExitProcess(UINT(status));
}

int error_is_directory() {
  return error_directory;
}
int error_name_too_long() {
  return ERROR_FILENAME_EXCED_RANGE;
}
