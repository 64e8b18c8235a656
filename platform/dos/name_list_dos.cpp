// The list of an argument's matches on DOS, which has no heap: the names lie
// in the program's own memory block, right above what the program needs
// (__stack_top), 13 bytes a name (eight, a dot, three and a zero). The block
// is resized with int 21h 4Ah as the list grows; a list that would pass the
// end of the program's 64 KiB segment, or a block DOS cannot grow, is out of
// memory.
#include "int21.h"
#include "name_list.h"

extern "C" char __stack_top[]; // placed by com.ld

namespace {

constexpr size_t slot = 13;
constexpr uint32_t segment_end = 0x10000;

char* area() {
  return __stack_top;
}

// Makes the block hold at least bytes of list.
bool reserve(name_list* l, size_t bytes) {
  if (bytes <= l->room) return true;
  uint32_t end = near_ptr(area()) + uint32_t(bytes);
  if (end > segment_end) return false;
  dos_regs r{0x4A00, (end + 15) / 16, 0, 0, 0, 0}; // ES = our block
  if (int21(r)) return false;
  l->room = bytes;
  return true;
}

} // namespace

// Each name goes straight to its place in byte order, the names after it
// moving up one place, so the list is sorted as it grows: directories list
// their names mostly in the order they were made, close to sorted, and few
// names move.
bool name_list_add(name_list* l, const char* name, size_t len) {
  if (len >= slot || !reserve(l, (l->count + 1) * slot)) return false;
  char* end = area() + l->count * slot;
  char* at = end;
  while (at > area() && __builtin_strcmp(at - slot, name) > 0)
    at -= slot;
  __builtin_memmove(at + slot, at, size_t(end - at));
  __builtin_memcpy(at, name, len + 1);
  ++l->count;
  return true;
}

// Already in order: the list only starts over.
void name_list_sort(name_list* l) {
  l->next = 0;
}

const char* name_list_next(name_list* l) {
  return l->next < l->count ? area() + l->next++ * slot : nullptr;
}

// The block keeps its size: the next list starts where this one did.
void name_list_free(name_list* l) {
  l->count = 0;
}
