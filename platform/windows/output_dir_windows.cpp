// The directory the decoded files are made beneath: opened once and held
// without delete sharing, so that nobody renames or removes it while the
// run lasts, and the names from the data are joined to the path the system
// gives for that very handle.
#include "output_dir.h"

#include "backend.h"
#include "handles.h"
#include "wide_path.h"

bool keep_existing;

namespace {

HANDLE held = INVALID_HANDLE_VALUE;
// The held directory's final path, in the plain form the joined names take
// ("C:\dir", "\\server\share\dir").
wchar_t dir_w[wide_path_max];
size_t dir_len;

bool starts_with(const wchar_t* s, const wchar_t* prefix) {
  for (; *prefix; ++s, ++prefix)
    if (*s != *prefix) return false;
  return true;
}

// The final path of h without its "\\?\" (a drive) or "\\?\UNC\" (a share)
// in dir_w.
int name_held(HANDLE h) {
  static wchar_t final_w[wide_path_max];
  DWORD n = GetFinalPathNameByHandleW(h, final_w, DWORD(wide_path_max),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0) return int(GetLastError());
  if (n >= wide_path_max) return ERROR_FILENAME_EXCED_RANGE;
  const wchar_t* rest = final_w;
  size_t at = 0;
  if (starts_with(final_w, L"\\\\?\\UNC\\")) {
    rest = final_w + 8;
    dir_w[at++] = L'\\';
    dir_w[at++] = L'\\';
  } else if (starts_with(final_w, L"\\\\?\\")) {
    rest = final_w + 4;
  }
  for (; *rest; ++rest)
    dir_w[at++] = *rest;
  while (at > 0 && dir_w[at - 1] == L'\\') // a drive's root, "C:\"
    --at;
  dir_w[at] = L'\0';
  dir_len = at;
  return 0;
}

} // namespace

int sys_set_output_dir(const char* path) {
  static wchar_t path_w[wide_path_max];
  if (int err = to_wide_path(path, path_w)) return err;
  HANDLE h = CreateFileW(path_w, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return int(GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  int err = 0;
  if (!GetFileInformationByHandle(h, &info))
    err = int(GetLastError());
  else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    err = ERROR_DIRECTORY;
  if (!err) err = name_held(h);
  if (err) {
    CloseHandle(h);
    return err;
  }
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  held = h;
  return 0;
}

void sys_keep_existing_files(bool keep) {
  keep_existing = keep;
}

namespace {

// The full paths a listing found free to make, one after another, each
// ending in a zero: a run would make each, and refuse a later section of
// the same file as made by this run already.
wchar_t listed[1 << 16];
size_t listed_len;

} // namespace

int note_listed(const wchar_t* path) {
  static wchar_t full[wide_path_max];
  DWORD n = GetFullPathNameW(path, DWORD(wide_path_max), full, nullptr);
  if (n == 0) return int(GetLastError());
  if (n >= wide_path_max) return ERROR_FILENAME_EXCED_RANGE;
  for (size_t at = 0; at < listed_len;) {
    const wchar_t* p = listed + at;
    int len = 0;
    while (p[len])
      ++len;
    if (CompareStringOrdinal(p, len, full, int(n), TRUE) == CSTR_EQUAL) return refuse_made_by_run;
    at += size_t(len) + 1;
  }
  if (listed_len + n + 1 > sizeof listed / sizeof listed[0]) return refuse_run_files_full;
  for (DWORD k = 0; k <= n; ++k)
    listed[listed_len + k] = full[k];
  listed_len += n + 1;
  return 0;
}

int to_wide_output_path(const char* name, wchar_t* out) {
  if (held == INVALID_HANDLE_VALUE) return to_wide_path(name, out);
  return to_wide_path_beneath(dir_w, dir_len, name, out);
}
