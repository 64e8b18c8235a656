// What the directory search (platform/find.cpp) asks of POSIX: the entries
// of a directory whose names match a pattern, and what is at a path. "*"
// matches any run of characters (none too), "?" exactly one, every other
// character itself, case-sensitively. Matches are regular files (or links to
// one), dot files included.
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "backend.h"
#include "wild_match.h"

namespace {

bool matches(const char* pattern, const char* name) {
  return wild_match(pattern, name,
                    [](const char* rest) { return empty_rest(rest, system_name_rules); });
}

} // namespace

unsigned sys_path_kind(const char* path, bool* is_dir) {
  struct stat st;
  if (stat(path, &st) != 0) return unsigned(errno);
  *is_dir = S_ISDIR(st.st_mode);
  return 0;
}

// Entries the directory itself marks as directories are left out at once;
// the search checks the rest as it serves them.
unsigned sys_list_dir(const char* path, size_t dir_len, name_list* list) {
  char dir[path_max];
  std::memcpy(dir, path, dir_len);
  dir[dir_len] = '\0';
  const char* pattern = path + dir_len;
  DIR* d = opendir(dir_len ? dir : ".");
  if (!d) return unsigned(errno);
  unsigned err = 0;
  for (;;) {
    errno = 0;
    const dirent* e = readdir(d);
    if (!e) {
      err = unsigned(errno);
      break;
    }
    size_t len = std::strlen(e->d_name);
    if (len >= find_name_max || e->d_type == DT_DIR || !matches(pattern, e->d_name)) continue;
    if (!name_list_add(list, e->d_name, len)) {
      err = unsigned(refuse_no_memory);
      break;
    }
  }
  closedir(d);
  return err;
}

bool is_dir_separator(char c) {
  return c == '/';
}

int error_no_such_file() {
  return ENOENT;
}
