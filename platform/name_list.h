// A list of names gathered once and handed out in byte order: the matches of
// one argument in the directory search (find.cpp). Backends that may
// allocate (POSIX, Windows) keep it on the heap (name_list.cpp); DOS keeps
// it in the program's own memory block (platform/dos/name_list_dos.cpp).
#pragma once

#include <cstddef>

struct name_list {
  char* text; // the names, each ended by a zero byte
  size_t used, room;
  size_t* starts; // where each name begins in text
  size_t count, cap;
  size_t next; // the next name to hand out
};

// Adds the first len bytes of name. False when memory ran out.
bool name_list_add(name_list* l, const char* name, size_t len);
// Sorts the names by their bytes (unsigned), as strcmp orders them.
void name_list_sort(name_list* l);
// The next name in order, null after the last.
const char* name_list_next(name_list* l);
// Frees the memory; the list is empty afterwards.
void name_list_free(name_list* l);
