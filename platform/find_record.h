// The directory-search record of every backend: the match's name, and the
// search state, the argument's directory part and the sorted list of the
// names still to come.
#pragma once

#include "name_list.h"
#include "platform_config.h"

struct find_t {
  const char* name;                    // the match, without its directory (it lies in path)
  name_list matches;                   // listed when the search starts; freed after the last
  size_t dir_len;                      // length of the directory part at the start of path
  char path[path_max + find_name_max]; // the directory part, then the match
};
