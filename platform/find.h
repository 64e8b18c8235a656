// Directory search for program code: find_t, _dos_findfirst, _dos_findnext
// and is_dir_separator, as every backend provides them (backend.h).
#pragma once

#include "backend.h"

// Attribute mask for read-only, hidden, system and archive entries as well as
// plain files; directories and volume labels are not matched.
constexpr unsigned find_plain_files = 0x27;
