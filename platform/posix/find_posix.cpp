// Directory search on POSIX. "*" matches any run of characters (none too),
// "?" exactly one, every other character itself, case-sensitively; wildcards
// count only in the last component. Matches are regular files (or links to
// one), dot files included, and come in byte order of their names. The
// directory is read once, when the search starts; the matching names are
// kept in a list on the heap until the last one has been handed out.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

#include "backend.h"
#include "wild_match.h"

namespace {

bool has_wildcard(const char* s) {
  return std::strpbrk(s, "*?") != nullptr;
}

// The pattern's end may stand for nothing when only "*" is left.
bool empty_rest(const char* pat) {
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

// Hands out the next listed name that is still a regular file (a name may
// have gone, or become something else, since the listing); ENOENT after the
// last, when the list is freed.
unsigned serve_next(find_t* rec) {
  while (const char* nm = name_list_next(&rec->matches)) {
    struct stat st;
    if (!stat_entry(rec, nm, &st)) continue;
    fill(rec, nm, st);
    return 0;
  }
  name_list_free(&rec->matches);
  return ENOENT;
}

// Lists every entry of the directory whose name fits the pattern, once, and
// sorts the list. Entries the directory itself marks as directories are left
// out at once; the rest are checked as they are served.
unsigned list_matches(find_t* rec, const char* pattern) {
  DIR* d = opendir(rec->dir[0] ? rec->dir : ".");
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
    if (len >= find_name_max || e->d_type == DT_DIR || !wild_match(pattern, e->d_name, empty_rest))
      continue;
    if (!name_list_add(&rec->matches, e->d_name, len)) {
      err = ENOMEM;
      break;
    }
  }
  closedir(d);
  if (err) {
    name_list_free(&rec->matches);
    return err;
  }
  name_list_sort(&rec->matches);
  return serve_next(rec);
}

} // namespace

// The record may hold anything on the first call: a search that the caller
// left before its end keeps its list until the program ends.
unsigned _dos_findfirst(const char* pattern, unsigned attrib, find_t* rec) {
  (void)attrib; // plain files of every kind are what the mask asks for
  rec->matches = name_list{};
  const char* slash = std::strrchr(pattern, '/');
  const char* last = slash ? slash + 1 : pattern;
  size_t dir_len = size_t(last - pattern);
  if (dir_len >= path_max || std::strlen(last) >= find_name_max) return ENAMETOOLONG;
  std::memcpy(rec->dir, pattern, dir_len);
  rec->dir[dir_len] = '\0';
  if (has_wildcard(last)) return list_matches(rec, last);

  // A plain name is its own only match: any file that is not a directory.
  struct stat st;
  if (stat(pattern, &st) != 0) return unsigned(errno);
  if (S_ISDIR(st.st_mode)) return EISDIR;
  fill(rec, last, st);
  return 0;
}

unsigned _dos_findnext(find_t* rec) {
  return serve_next(rec);
}

bool is_dir_separator(char c) {
  return c == '/';
}
