// Directory search in the shape of the DOS find-first/find-next calls: a
// search record, a first call and a next call, each returning 0 with the next
// match's name in the record, or a nonzero system error code when there is
// no (further) match. Each backend defines find_t in its find_record.h.
#pragma once

#include "find_record.h"

// Attribute mask for read-only, hidden, system and archive entries as well as
// plain files; directories and volume labels are not matched.
constexpr unsigned find_plain_files = 0x27;

unsigned _dos_findfirst(const char* pattern, unsigned attrib, find_t* rec);
unsigned _dos_findnext(find_t* rec);

// True for a character that ends the directory part of a path on this
// platform ("/" on POSIX; "\", "/" and a drive's ":" on DOS).
bool is_dir_separator(char c);
