// UTF-8 paths to the UTF-16 paths of the wide calls, and names back.
#include "wide_path.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// The plain calls stop at MAX_PATH characters, directories 12 earlier (room
// for an 8.3 name below them); longer paths take the "\\?\" form.
constexpr size_t plain_path_max = MAX_PATH - 12;

wchar_t full[wide_path_max];

bool has_prefix(const wchar_t* s, const wchar_t* prefix) {
  for (; *prefix; ++s, ++prefix)
    if (*s != *prefix) return false;
  return true;
}

size_t wide_len(const wchar_t* s) {
  size_t n = 0;
  while (s[n])
    ++n;
  return n;
}

// "\\?\" paths are taken as they are, without "/" or ".." handled: the full
// path is made first, which does both.
int to_long_form(wchar_t* out) {
  DWORD n = GetFullPathNameW(out, DWORD(wide_path_max), full, nullptr);
  if (n == 0) return int(GetLastError());
  const wchar_t* rest = full;
  const wchar_t* prefix = L"\\\\?\\";
  if (has_prefix(full, L"\\\\")) { // \\server\share\... becomes \\?\UNC\server\share\...
    rest = full + 2;
    prefix = L"\\\\?\\UNC\\";
  }
  size_t plen = wide_len(prefix), rlen = wide_len(rest);
  if (n >= wide_path_max || plen + rlen >= wide_path_max) return ERROR_FILENAME_EXCED_RANGE;
  for (size_t k = 0; k < plen; ++k)
    out[k] = prefix[k];
  for (size_t k = 0; k <= rlen; ++k)
    out[plen + k] = rest[k];
  return 0;
}

} // namespace

int to_wide_name(const char* path, wchar_t* out, int* len) {
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, out, int(wide_path_max));
  if (n == 0 && GetLastError() == ERROR_NO_UNICODE_TRANSLATION)
    n = MultiByteToWideChar(CP_ACP, 0, path, -1, out, int(wide_path_max));
  if (n == 0)
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ERROR_FILENAME_EXCED_RANGE
                                                       : int(GetLastError());
  *len = n - 1;
  return 0;
}

int to_wide_path(const char* path, wchar_t* out) {
  int n = 0;
  if (int err = to_wide_name(path, out, &n)) return err;
  bool marked = has_prefix(out, L"\\\\?\\") || has_prefix(out, L"\\\\.\\");
  if (size_t(n) < plain_path_max || marked) return 0;
  return to_long_form(out);
}

int to_wide_path_beneath(const wchar_t* dir, size_t dir_len, const char* path, wchar_t* out) {
  static wchar_t name[wide_path_max];
  int n = 0;
  if (int err = to_wide_name(path, name, &n)) return err;
  if (dir_len + 1 + size_t(n) >= wide_path_max) return ERROR_FILENAME_EXCED_RANGE;
  for (size_t k = 0; k < dir_len; ++k)
    out[k] = dir[k];
  out[dir_len] = L'\\';
  for (int k = 0; k <= n; ++k)
    out[dir_len + 1 + size_t(k)] = name[k];
  if (dir_len + 1 + size_t(n) < plain_path_max) return 0;
  return to_long_form(out);
}

bool to_utf8(const wchar_t* text, int len, char* out, size_t cap) {
  if (len == 0) {
    if (cap == 0) return false;
    out[0] = '\0';
    return true;
  }
  int n = WideCharToMultiByte(CP_UTF8, 0, text, len, out, int(cap), nullptr, nullptr);
  if (n <= 0) return false;
  if (len > 0) { // a counted text: the zero is ours to add
    if (size_t(n) >= cap) return false;
    out[n] = '\0';
  }
  return true;
}
