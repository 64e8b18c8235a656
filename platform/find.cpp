// The directory search of every backend: an argument's matches are listed
// once, when its search starts, sorted by their bytes and served from that
// list. Files that the run itself creates therefore never become matches
// (a system's own find-next may see new entries), every system serves its
// matches in the same order, and each match costs one step instead of a new
// reading of the directory. The backend supplies only the listing of a
// directory (sys_list_dir) and what a path is (sys_path_kind).
#include "backend.h"

namespace {

bool has_wildcard(const char* s) {
  for (; *s; ++s)
    if (*s == '*' || *s == '?') return true;
  return false;
}

// The decoder's own temporary files, another run's still being written (and
// held for itself, on some systems), are nobody's input: a pattern that
// matches their names passes them over. The library's name rule says which
// names those are.
bool is_temporary_name(const char* name) {
  return zef_check_name(name, system_name_rules.header_names) == ZEF_NAME_TEMPORARY;
}

// Hands out the next listed name that is still a file (a name may have gone,
// or become a directory, since the listing); after the last, frees the list
// and gives the system's code for a missing file. Each name is tried as the
// path rec->path holds: the directory part, then the name.
unsigned serve_next(find_t* rec) {
  while (const char* name = name_list_next(&rec->matches)) {
    if (is_temporary_name(name)) continue;
    // Every listed name is shorter than find_name_max: it fits.
    __builtin_memcpy(rec->path + rec->dir_len, name, __builtin_strlen(name) + 1);
    bool is_dir;
    if (sys_path_kind(rec->path, &is_dir) != 0 || is_dir) continue;
    rec->name = rec->path + rec->dir_len;
    return 0;
  }
  name_list_free(&rec->matches);
  return unsigned(error_no_such_file());
}

} // namespace

// The record may hold anything on the first call: a search that the caller
// left before its end keeps its list until the program ends.
unsigned _dos_findfirst(const char* pattern, unsigned attrib, find_t* rec) {
  (void)attrib; // plain files of every kind are what the mask asks for
  rec->matches = name_list{};
  size_t dir_len = dir_part_len(pattern), len = __builtin_strlen(pattern);
  if (dir_len >= path_max || len - dir_len >= find_name_max) return unsigned(error_name_too_long());
  __builtin_memcpy(rec->path, pattern, len + 1);
  rec->dir_len = dir_len;
  rec->name = rec->path + dir_len;
  if (has_wildcard(rec->name)) {
    if (unsigned err = sys_list_dir(rec->path, dir_len, &rec->matches)) {
      name_list_free(&rec->matches);
      return err;
    }
    name_list_sort(&rec->matches);
    return serve_next(rec);
  }
  // A plain name is its own only match, as typed: any file that is not a
  // directory.
  bool is_dir;
  if (unsigned err = sys_path_kind(pattern, &is_dir)) return err;
  return is_dir ? unsigned(error_is_directory()) : 0;
}

unsigned _dos_findnext(find_t* rec) {
  return serve_next(rec);
}
