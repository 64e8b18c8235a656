// Directory search through int 21h 4Eh/4Fh. DOS writes each match into the
// current disk transfer area, so the area is pointed at the caller's record
// for the call and set back afterwards (by default it is the command tail in
// the program segment prefix).
#include "backend.h"
#include "int21.h"

namespace {

unsigned with_record(find_t* rec, dos_regs& call) {
  dos_regs get{0x2F00, 0, 0, 0, 0, 0}; // ES:BX = current area; ES is our segment
  int21(get);
  dos_regs set{0x1A00, 0, 0, near_ptr(rec), 0, 0};
  int21(set);
  unsigned err = int21(call) ? unsigned(call.ax & 0xFFFF) : 0;
  dos_regs restore{0x1A00, 0, 0, get.bx & 0xFFFF, 0, 0};
  int21(restore);
  return err;
}

// True when pattern, without wildcards, names a directory: a search that
// admits directories (attribute 10h) finds it as one.
bool names_directory(const char* pattern) {
  for (const char* p = pattern; *p; ++p)
    if (*p == '*' || *p == '?') return false;
  find_t rec;
  dos_regs r{0x4E00, 0, 0x10, near_ptr(pattern), 0, 0};
  return with_record(&rec, r) == 0 && (rec.attrib & 0x10);
}

} // namespace

// A first search that finds nothing reports "no more files" on some DOS
// versions and "file not found" on others; it is the latter either way,
// unless the name is that of a directory, which DOS has no text for.
unsigned _dos_findfirst(const char* pattern, unsigned attrib, find_t* rec) {
  dos_regs r{0x4E00, 0, attrib, near_ptr(pattern), 0, 0};
  unsigned err = with_record(rec, r);
  if (err == 0x12) err = 0x02;
  if (err == 0x02 && !(attrib & 0x10) && names_directory(pattern))
    return unsigned(error_is_directory());
  return err;
}

unsigned _dos_findnext(find_t* rec) {
  dos_regs r{0x4F00, 0, 0, 0, 0, 0};
  return with_record(rec, r);
}

bool is_dir_separator(char c) {
  return c == '\\' || c == '/' || c == ':';
}
