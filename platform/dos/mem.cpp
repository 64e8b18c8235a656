// memchr for the DOS programs (the other memory and string functions are in
// platform/c_strings.cpp): byte-wise and small, as the programs move little
// data per call.
#include <cstddef>

extern "C" void* memchr(const void* s, int c, size_t n) {
  auto* p = static_cast<const unsigned char*>(s);
  for (; n; --n, ++p)
    if (*p == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p);
  return nullptr;
}
