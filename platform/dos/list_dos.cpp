// What the directory search (platform/find.cpp) asks of DOS: the files of a
// directory whose names match a pattern, through DOS's own search (int 21h
// 4Eh/4Fh: its wildcards within eight plus three characters, case ignored),
// and what is at a path, through the same search on the path itself.
// Hidden, system and read-only files match, directories never.
#include "backend.h"
#include "dos_files.h"

namespace {

// The record DOS writes for each match into the disk transfer area.
struct [[gnu::packed]] dos_find_record {
  char reserved[21]; // search state, owned by DOS
  unsigned char attrib;
  char facts[8]; // time, date and size of the match
  char name[13]; // 8.3 name and a terminating zero
};
static_assert(sizeof(dos_find_record) == 43, "DOS writes 43 bytes into the transfer area");

constexpr unsigned directory = 0x10;
constexpr unsigned no_more_files = 0x12;

dos_find_record found;

// Find first (4Eh, with the pattern and the attributes that may match) or
// find next (4Fh): 0 or DOS's error. DOS writes each match into the current
// disk transfer area: the record is made that area for the call. (Nothing
// else of the program uses the area; the command tail that it starts in was
// read at start-up.)
[[gnu::noinline]] unsigned search(uint32_t function, const char* pattern, uint32_t attrib) {
  dos_regs set{0x1A00, 0, 0, near_ptr(&found), 0, 0};
  int21(set);
  dos_regs r{function, 0, attrib, near_ptr(pattern), 0, 0};
  return int21(r) ? unsigned(r.ax & 0xFFFF) : 0;
}

} // namespace

// A first search that finds nothing reports "no more files" on some DOS
// versions and "file not found" on others; it is the latter either way.
// A path that ends in a separator ("SUB\", "C:\", "C:") names a directory.
// A drive's root or current directory, which has no entry of its own, is
// there when DOS can give its full name (the drive exists). Any other
// directory is asked for its attributes by its name without the separator:
// DOS's search would match "DIR/*.*" in the current directory when DIR is
// not there. A missing directory, or a file named as one, is a path not
// found, as DOS says for a directory of a path.
unsigned sys_path_kind(const char* path, bool* is_dir) {
  size_t len = __builtin_strlen(path);
  *is_dir = true;
  if (len && is_dir_separator(path[len - 1])) {
    char name[path_max];
    if (len == 1 || (path[1] == ':' && len <= 3))
      return canonical_name(path, name) ? 0 : unsigned(path_not_found);
    __builtin_memcpy(name, path, len - 1);
    name[len - 1] = '\0';
    uint32_t attributes;
    if (!attributes_of(name, &attributes))
      return attributes == file_not_found ? path_not_found : attributes;
    return attributes & directory ? 0 : path_not_found;
  }
  unsigned err = search(0x4E00, path, find_plain_files | directory);
  *is_dir = (found.attrib & directory) != 0;
  return err == no_more_files ? file_not_found : err;
}

// DOS matches the pattern itself, directory part and all.
unsigned sys_list_dir(const char* path, size_t, name_list* list) {
  for (uint32_t function = 0x4E00;; function = 0x4F00) {
    unsigned err = search(function, path, find_plain_files);
    if (err) return err == no_more_files || err == file_not_found ? 0 : err;
    if (!name_list_add(list, found.name, __builtin_strlen(found.name)))
      return unsigned(refuse_no_memory);
  }
}

bool is_dir_separator(char c) {
  return c == '\\' || c == '/' || c == ':';
}

int error_no_such_file() {
  return int(file_not_found);
}
