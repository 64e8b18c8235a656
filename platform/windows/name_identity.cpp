// Whether a name from the data leads to a file of that very name. Windows
// resolves a name before it opens it: a component may be another file's
// short 8.3 alias ("LONG~ZUA.BIN" for "longdatafile.bin"), and trailing
// dots and blanks are dropped ("LONG~ZUA.BIN." is that file too). Writing
// there would change a file of another name, and no file of the name asked
// for would appear. So every component that exists is looked up as the
// system resolves it, and its long name must be the component as written,
// up to case.
#include "handles.h"
#include "wide_path.h"

namespace {

wchar_t relative_w[wide_path_max];
wchar_t prefix_w[wide_path_max];

bool is_separator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// A component that names the directory it is in adds nothing to resolve.
bool is_here(const wchar_t* s, int len) {
  return len == 0 || (len == 1 && s[0] == L'.');
}

// Components of a name as the system walks them.
int components(const wchar_t* s, int len) {
  int count = 0;
  for (int start = 0; start <= len;) {
    int end = start;
    while (end < len && !is_separator(s[end]))
      ++end;
    if (!is_here(s + start, end - start)) ++count;
    start = end + 1;
  }
  return count;
}

// The long name of the entry that path[0..len) resolves to, compared with
// the component path[start..len). A component that does not exist yet
// is no other file.
bool resolves_elsewhere(const wchar_t* path, int start, int len) {
  for (int k = 0; k < len; ++k)
    prefix_w[k] = path[k];
  prefix_w[len] = L'\0';
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(prefix_w, &d);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return CompareStringOrdinal(path + start, len - start, d.cFileName, -1, TRUE) != CSTR_EQUAL;
}

} // namespace

// The name's own components are the last ones of the wide path, which may
// have become an absolute "\\?\" path: those of the current directory before
// them are the user's and are not judged.
bool names_another_file(const char* name, const wchar_t* wide) {
  int relative_len;
  if (to_wide_name(name, relative_w, &relative_len)) return false;
  int left = components(relative_w, relative_len);
  int end = 0;
  while (wide[end])
    ++end;
  while (left > 0 && end > 0) {
    int start = end;
    while (start > 0 && !is_separator(wide[start - 1]))
      --start;
    if (!is_here(wide + start, end - start)) {
      if (resolves_elsewhere(wide, start, end)) return true;
      --left;
    }
    end = start - 1;
  }
  return false;
}
