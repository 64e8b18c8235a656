// Directory search on POSIX. "*" matches any run of characters (none too),
// "?" exactly one, every other character itself, case-sensitively; wildcards
// count only in the last component. Matches are regular files (or links to
// one), dot files included, and come in byte order of their names: each call
// looks for the smallest matching name after the last one returned, so the
// search needs no memory beyond the record.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

#include "backend.h"

namespace {

bool has_wildcard(const char* s) {
  return std::strpbrk(s, "*?") != nullptr;
}

// Classic matcher: on a mismatch, go back to just after the last "*" and let
// it swallow one more character. Linear in practice, never recursive.
bool wild_match(const char* pat, const char* name) {
  const char *star = nullptr, *resume = nullptr;
  while (*name) {
    if (*pat == '*') {
      star = pat++;
      resume = name;
    } else if (*pat == '?' || *pat == *name) {
      ++pat;
      ++name;
    } else if (star) {
      pat = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pat == '*')
    ++pat;
  return *pat == '\0';
}

void fill(find_t* rec, const char* name, const struct stat& st) {
  std::strcpy(rec->name, name);
  rec->attrib = (st.st_mode & S_IWUSR) ? 0x20 : 0x21; // archive, read-only
  rec->size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(st.st_size);
  struct tm t;
  localtime_r(&st.st_mtime, &t);
  rec->wr_time = uint16_t(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
  rec->wr_date = uint16_t((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
}

bool stat_entry(const find_t* rec, const char* name, struct stat* st) {
  char path[path_max + find_name_max + 1];
  std::strcpy(path, rec->dir);
  std::strcat(path, name);
  return stat(path, st) == 0 && S_ISREG(st->st_mode);
}

// The smallest matching name greater than after (any name when after is
// null); 0 when one is found, else an error code.
unsigned search(find_t* rec, const char* after) {
  DIR* d = opendir(rec->dir[0] ? rec->dir : ".");
  if (!d) return unsigned(errno);
  char best[find_name_max] = "";
  bool found = false;
  struct stat best_st {};
  while (const dirent* e = readdir(d)) {
    const char* nm = e->d_name;
    if (std::strlen(nm) >= find_name_max || !wild_match(rec->pattern, nm)) continue;
    if (after && std::strcmp(nm, after) <= 0) continue;
    if (found && std::strcmp(nm, best) >= 0) continue;
    struct stat st;
    if (!stat_entry(rec, nm, &st)) continue;
    std::strcpy(best, nm);
    best_st = st;
    found = true;
  }
  closedir(d);
  if (!found) return ENOENT;
  fill(rec, best, best_st);
  return 0;
}

} // namespace

unsigned _dos_findfirst(const char* pattern, unsigned attrib, find_t* rec) {
  (void)attrib; // plain files of every kind are what the mask asks for
  const char* slash = std::strrchr(pattern, '/');
  const char* last = slash ? slash + 1 : pattern;
  size_t dir_len = size_t(last - pattern);
  if (dir_len >= path_max || std::strlen(last) >= find_name_max) return ENAMETOOLONG;
  std::memcpy(rec->dir, pattern, dir_len);
  rec->dir[dir_len] = '\0';
  std::strcpy(rec->pattern, last);
  rec->single = !has_wildcard(last);
  if (!rec->single) return search(rec, nullptr);

  // A plain name is its own only match: any file that is not a directory.
  struct stat st;
  if (stat(pattern, &st) != 0) return unsigned(errno);
  if (S_ISDIR(st.st_mode)) return EISDIR;
  fill(rec, last, st);
  return 0;
}

unsigned _dos_findnext(find_t* rec) {
  return rec->single ? ENOENT : search(rec, rec->name);
}

bool is_dir_separator(char c) {
  return c == '/';
}
