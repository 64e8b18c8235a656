#include "name_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Grows a buffer to hold at least need elements, doubling; false when
// memory ran out (the buffer is then left as it was).
template <class T> bool reserve(T** p, size_t* cap, size_t need) {
  if (need <= *cap) return true;
  size_t n = *cap ? *cap : 64;
  while (n < need)
    n *= 2;
  void* grown = std::realloc(*p, n * sizeof(T));
  if (!grown) return false;
  *p = static_cast<T*>(grown);
  *cap = n;
  return true;
}

} // namespace

bool name_list_add(name_list* l, const char* name, size_t len) {
  if (!reserve(&l->text, &l->room, l->used + len + 1) ||
      !reserve(&l->starts, &l->cap, l->count + 1))
    return false;
  std::memcpy(l->text + l->used, name, len);
  l->text[l->used + len] = '\0';
  l->starts[l->count++] = l->used;
  l->used += len + 1;
  return true;
}

void name_list_sort(name_list* l) {
  const char* text = l->text;
  std::sort(l->starts, l->starts + l->count,
            [text](size_t a, size_t b) { return std::strcmp(text + a, text + b) < 0; });
  l->next = 0;
}

const char* name_list_next(name_list* l) {
  return l->next < l->count ? l->text + l->starts[l->next++] : nullptr;
}

void name_list_free(name_list* l) {
  std::free(l->text);
  std::free(l->starts);
  *l = name_list{};
}
