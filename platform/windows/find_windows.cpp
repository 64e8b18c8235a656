// Directory search on Windows. The system's own search also matches a
// file's 8.3 short alias ("*.txt" finds "long.txt1" through "LONG~1.TXT"),
// so every entry of the directory is matched here against its long name:
// "*" any run of characters, "?" exactly one, case ignored as the file system
// ignores it, and a pattern ending in ".*" also matches a name without a
// dot, as "*.*" does on every DOS-style system, and a pattern ending in "."
// matches only names without one ("*." finds "noext", not "a.zef"), as the
// DOS search does. Matches are files of every
// attribute (hidden, system and read-only too), never directories, and come
// in byte order of their UTF-8 names. An argument's matches are listed once,
// when its search starts, so that files the run itself creates never become
// matches and each match costs one step, not a new reading of the directory.
#include "backend.h"
#include "name_list.h"
#include "wide_path.h"
#include "wild_match.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

wchar_t search_w[wide_path_max];

bool has_wildcard(const char* s) {
  for (; *s; ++s)
    if (*s == '*' || *s == '?') return true;
  return false;
}

// The n characters at src, and a terminating zero.
void copy(char* dst, const char* src, size_t n) {
  __builtin_memcpy(dst, src, n);
  dst[n] = '\0';
}

// Upper case as the file system compares names, in place.
void fold(wchar_t* s) {
  int n = 0;
  while (s[n])
    ++n;
  if (n) LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, s, n, s, n);
}

// The pattern's end may stand for nothing: more "*", or a ".*" extension.
bool empty_rest(const wchar_t* pat) {
  while (*pat == L'*')
    ++pat;
  if (*pat == L'.')
    ++pat;
  else
    return *pat == L'\0';
  while (*pat == L'*')
    ++pat;
  return *pat == L'\0';
}

void fill(find_t* rec, const WIN32_FILE_ATTRIBUTE_DATA& d) {
  rec->attrib = static_cast<unsigned char>(d.dwFileAttributes & 0x3F);
  rec->size = d.nFileSizeHigh ? 0xFFFFFFFFu : d.nFileSizeLow;
  FILETIME local;
  WORD date = 0, time = 0;
  if (FileTimeToLocalFileTime(&d.ftLastWriteTime, &local))
    FileTimeToDosDateTime(&local, &date, &time);
  rec->wr_date = date;
  rec->wr_time = time;
}

// Hands out the next listed name that is still a file (a name may have
// gone, or become a directory, since the listing); an error code after the
// last, when the list is freed.
unsigned serve_next(find_t* rec) {
  char path[path_max + find_name_max];
  size_t dir_len = __builtin_strlen(rec->dir);
  while (const char* nm = name_list_next(&rec->matches)) {
    size_t len = __builtin_strlen(nm);
    if (dir_len + len >= sizeof path) continue;
    copy(path, rec->dir, dir_len);
    copy(path + dir_len, nm, len);
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (to_wide_path(path, search_w) ||
        !GetFileAttributesExW(search_w, GetFileExInfoStandard, &a) ||
        (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      continue;
    copy(rec->name, nm, len);
    fill(rec, a);
    return 0;
  }
  name_list_free(&rec->matches);
  return ERROR_NO_MORE_FILES;
}

bool has_dot(const wchar_t* s) {
  for (; *s; ++s)
    if (*s == L'.') return true;
  return false;
}

// Lists every file of the directory whose long name fits the pattern, once,
// and sorts the list by bytes. no_extension: only names without a dot.
unsigned list_matches(find_t* rec, bool no_extension) {
  char all[path_max + 2];
  size_t dir_len = __builtin_strlen(rec->dir);
  copy(all, rec->dir, dir_len);
  copy(all + dir_len, "*", 1);
  if (int err = to_wide_path(all, search_w)) return unsigned(err);
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileExW(search_w, FindExInfoBasic, &d, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    return err == ERROR_NO_MORE_FILES ? ERROR_FILE_NOT_FOUND : unsigned(err);
  }
  static wchar_t folded[MAX_PATH];
  char name[find_name_max];
  unsigned err = 0;
  do {
    if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (no_extension && has_dot(d.cFileName)) continue;
    for (int k = 0; k < MAX_PATH; ++k)
      folded[k] = d.cFileName[k];
    folded[MAX_PATH - 1] = L'\0';
    fold(folded);
    if (!wild_match(rec->pattern, folded, empty_rest)) continue;
    if (!to_utf8(d.cFileName, -1, name, sizeof name)) continue;
    if (!name_list_add(&rec->matches, name, __builtin_strlen(name))) {
      err = ERROR_NOT_ENOUGH_MEMORY;
      break;
    }
  } while (FindNextFileW(h, &d));
  FindClose(h);
  if (err) {
    name_list_free(&rec->matches);
    return err;
  }
  name_list_sort(&rec->matches);
  unsigned first = serve_next(rec);
  return first == ERROR_NO_MORE_FILES ? ERROR_FILE_NOT_FOUND : first;
}

} // namespace

unsigned _dos_findfirst(const char* pattern, unsigned attrib, find_t* rec) {
  (void)attrib; // plain files of every kind are what the mask asks for
  size_t dir_len = 0;
  for (size_t k = 0; pattern[k]; ++k)
    if (is_dir_separator(pattern[k])) dir_len = k + 1;
  const char* last = pattern + dir_len;
  size_t last_len = __builtin_strlen(last);
  if (dir_len >= path_max || last_len >= find_name_max) return ERROR_FILENAME_EXCED_RANGE;
  copy(rec->dir, pattern, dir_len);
  rec->matches = name_list{};
  if (has_wildcard(last)) {
    // A final "." asks for names without an extension; the rest of the
    // pattern is matched as it stands.
    bool no_extension = last[last_len - 1] == '.';
    int n = MultiByteToWideChar(CP_UTF8, 0, last, int(last_len - no_extension), rec->pattern,
                                int(find_name_max) - 1);
    if (n == 0) return ERROR_FILENAME_EXCED_RANGE;
    rec->pattern[n] = L'\0';
    fold(rec->pattern);
    return list_matches(rec, no_extension);
  }

  // A plain name is its own only match, as typed: any file that is not a
  // directory.
  if (int err = to_wide_path(pattern, search_w)) return unsigned(err);
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExW(search_w, GetFileExInfoStandard, &a)) return unsigned(GetLastError());
  if (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;
  copy(rec->name, last, last_len);
  fill(rec, a);
  return 0;
}

unsigned _dos_findnext(find_t* rec) {
  return serve_next(rec);
}

bool is_dir_separator(char c) {
  return c == '\\' || c == '/' || c == ':';
}
