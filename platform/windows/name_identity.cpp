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

// Steps back from *end to the component before it, skipping those that
// name the directory they are in: [*start, *end). False when none is left.
bool previous_component(const wchar_t* s, int* start, int* end) {
  int e = *end;
  while (e > 0) {
    int b = e;
    while (b > 0 && !is_separator(s[b - 1]))
      --b;
    if (!is_here(s + b, e - b)) {
      *start = b;
      *end = e;
      return true;
    }
    e = b - 1;
  }
  return false;
}

// The search takes these as wildcards; no file name holds them, and the
// system refuses a name with them itself ("Invalid name").
bool has_search_wildcard(const wchar_t* s, int len) {
  for (int k = 0; k < len; ++k)
    if (s[k] == L'*' || s[k] == L'?' || s[k] == L'<' || s[k] == L'>' || s[k] == L'"') return true;
  return false;
}

// Whether the entry that path[0..len) resolves to has another long name
// than written. A component that does not exist yet is no other file.
bool resolves_elsewhere(const wchar_t* path, int len, const wchar_t* written, int written_len) {
  if (has_search_wildcard(written, written_len)) return false;
  for (int k = 0; k < len; ++k)
    prefix_w[k] = path[k];
  prefix_w[len] = L'\0';
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(prefix_w, &d);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return CompareStringOrdinal(written, written_len, d.cFileName, -1, TRUE) != CSTR_EQUAL;
}

} // namespace

// The name's own components are the last ones of the wide path, which may
// have become an absolute "\\?\" path (those of the current directory
// before them are the user's and are not judged), and which the making of
// that path may have stripped of trailing dots: each is looked up through
// the wide path and compared with the component as the name writes it.
bool names_another_file(const char* name, const wchar_t* wide) {
  int name_len;
  if (to_wide_name(name, relative_w, &name_len)) return false;
  int wide_len = 0;
  while (wide[wide_len])
    ++wide_len;
  int name_start, name_end = name_len, wide_start, wide_end = wide_len;
  while (previous_component(relative_w, &name_start, &name_end) &&
         previous_component(wide, &wide_start, &wide_end)) {
    if (resolves_elsewhere(wide, wide_end, relative_w + name_start, name_end - name_start))
      return true;
    name_end = name_start - 1;
    wide_end = wide_start - 1;
  }
  return false;
}
