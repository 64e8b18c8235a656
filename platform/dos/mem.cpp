// memchr for the DOS programs (the other memory and string functions are in
// platform/c_strings.cpp). The stream layer and the line kernels run it over
// whole buffers, so it is the processor's string scan: one instruction for
// the whole run, several times faster than a loop of compares in real mode.
#include <cstddef>

extern "C" void* memchr(const void* s, int c, size_t n) {
  if (n == 0) return nullptr;
  auto* p = static_cast<const unsigned char*>(s);
  bool found;
  // repne scasb stops after the first match, with EDI one past it.
  asm("repne scasb" : "+D"(p), "+c"(n), "=@ccz"(found) : "a"(c), "m"(*(const char(*)[])s));
  return found ? const_cast<unsigned char*>(p - 1) : nullptr;
}
