// Directory search for program code: find_t, _dos_findfirst, _dos_findnext
// and is_dir_separator, the same for every backend (find.cpp). Program code
// sees these and not the backend's calls (backend.h).
#pragma once

#include <cstddef>

#include "find_record.h"

// Attribute mask for read-only, hidden, system and archive entries as well as
// plain files; directories and volume labels are not matched.
constexpr unsigned find_plain_files = 0x27;

// The matches of an argument are listed once, sorted and served from the
// list. Each returns 0 with the next match's name in the record, or a nonzero
// error code when there is no (further) match: the system's, or
// refuse_no_memory when the list outgrew the memory. attrib is a DOS
// attribute mask (find_plain_files).
unsigned _dos_findfirst(const char* pattern, unsigned attrib, find_t* rec);
unsigned _dos_findnext(find_t* rec);

// True for a character that ends the directory part of a path ("/" on
// POSIX; "\", "/" and a drive's ":" on DOS); each backend defines it.
bool is_dir_separator(char c);

// The length of the directory part of path, up to and including its last
// separator ("sub/", "A:"); 0 when it has none.
inline size_t dir_part_len(const char* path) {
  size_t len = 0;
  for (size_t k = 0; path[k]; ++k)
    if (is_dir_separator(path[k])) len = k + 1;
  return len;
}
