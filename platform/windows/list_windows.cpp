// What the directory search (platform/find.cpp) asks of Windows: the files
// of a directory whose names match a pattern, and what is at a path. The
// system's own search also matches a file's 8.3 short alias ("*.txt" finds
// "long.txt1" through "LONG~1.TXT"), so every entry of the directory is
// matched here against its long name: "*" any run of characters, "?"
// exactly one, case ignored as the file system ignores it, a pattern ending
// in ".*" also matches a name without a dot, and a pattern ending in "."
// matches only names without one ("*." finds "noext", not "a.zef"), as the
// DOS search does. Files of every attribute match (hidden, system and
// read-only too), directories never.
#include "backend.h"
#include "wide_path.h"
#include "wild_match.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

wchar_t search_w[wide_path_max];
wchar_t pattern_w[find_name_max];
wchar_t folded[MAX_PATH];

// Upper case as the file system compares names, in place.
void fold(wchar_t* s) {
  int n = 0;
  while (s[n])
    ++n;
  if (n) LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, s, n, s, n);
}

bool has_dot(const wchar_t* s) {
  for (; *s; ++s)
    if (*s == L'.') return true;
  return false;
}

bool matches(const wchar_t* name, bool no_extension) {
  if (no_extension && has_dot(name)) return false;
  for (int k = 0; k < MAX_PATH; ++k)
    folded[k] = name[k];
  folded[MAX_PATH - 1] = L'\0';
  fold(folded);
  return wild_match(pattern_w, folded,
                    [](const wchar_t* rest) { return empty_rest(rest, system_name_rules); });
}

} // namespace

unsigned sys_path_kind(const char* path, bool* is_dir) {
  if (int err = to_wide_path(path, search_w)) return unsigned(err);
  DWORD attributes = GetFileAttributesW(search_w);
  if (attributes == INVALID_FILE_ATTRIBUTES) return unsigned(GetLastError());
  *is_dir = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return 0;
}

unsigned sys_list_dir(const char* path, size_t dir_len, name_list* list) {
  const char* pattern = path + dir_len;
  // A final "." asks for names without an extension; the rest of the
  // pattern is matched as it stands.
  int len = int(__builtin_strlen(pattern));
  bool no_extension = system_name_rules.dot_end_no_extension && len > 0 && pattern[len - 1] == '.';
  int n = MultiByteToWideChar(CP_UTF8, 0, pattern, len - no_extension, pattern_w,
                              int(find_name_max) - 1);
  if (n == 0) return ERROR_FILENAME_EXCED_RANGE;
  pattern_w[n] = L'\0';
  fold(pattern_w);
  char all[path_max + 2];
  __builtin_memcpy(all, path, dir_len);
  __builtin_memcpy(all + dir_len, "*", 2);
  if (int err = to_wide_path(all, search_w)) return unsigned(err);
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileExW(search_w, FindExInfoBasic, &d, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    return err == ERROR_NO_MORE_FILES ? 0 : unsigned(err);
  }
  char name[find_name_max];
  unsigned err = 0;
  do {
    if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !matches(d.cFileName, no_extension))
      continue;
    if (!to_utf8(d.cFileName, -1, name, sizeof name)) continue;
    if (!name_list_add(list, name, __builtin_strlen(name))) {
      err = unsigned(refuse_no_memory);
      break;
    }
  } while (FindNextFileW(h, &d));
  FindClose(h);
  return err;
}

bool is_dir_separator(char c) {
  return c == '\\' || c == '/' || c == ':';
}

int error_no_such_file() {
  return ERROR_FILE_NOT_FOUND;
}
