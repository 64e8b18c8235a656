// The memory and string functions that compiled code calls even when built
// freestanding, for the backends without a C library (DOS, Windows, the web):
// block copies and fills with the processor's string moves on x86 and with
// the bulk memory instructions in WebAssembly, the rest byte by byte.
// memchr, which the stream layer runs over whole buffers, is each backend's
// own (SSE2 on Windows, SIMD in WebAssembly).
#include <cstddef>

extern "C" {

#if defined(__wasm__)
// Built with bulk memory, these builtins are the memory.copy and memory.fill
// instructions, never calls back into these functions.
void* memcpy(void* dst, const void* src, size_t n) {
  __builtin_memmove(dst, src, n);
  return dst;
}

void* memmove(void* dst, const void* src, size_t n) {
  __builtin_memmove(dst, src, n);
  return dst;
}

void* memset(void* dst, int c, size_t n) {
  __builtin_memset(dst, c, n);
  return dst;
}
#else
void* memcpy(void* dst, const void* src, size_t n) {
  auto* d = static_cast<unsigned char*>(dst);
  auto* s = static_cast<const unsigned char*>(src);
  asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
  return dst;
}

void* memmove(void* dst, const void* src, size_t n) {
  auto* d = static_cast<unsigned char*>(dst);
  auto* s = static_cast<const unsigned char*>(src);
  if (d <= s || d >= s + n) return memcpy(dst, src, n);
  while (n--)
    d[n] = s[n]; // overlapping with dst above src: copy from the end
  return dst;
}

void* memset(void* dst, int c, size_t n) {
  auto* d = static_cast<unsigned char*>(dst);
  asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
  return dst;
}
#endif

int memcmp(const void* a, const void* b, size_t n) {
  auto* p = static_cast<const unsigned char*>(a);
  auto* q = static_cast<const unsigned char*>(b);
  for (; n; --n, ++p, ++q)
    if (*p != *q) return *p - *q;
  return 0;
}

size_t strlen(const char* s) {
  size_t n = 0;
  while (s[n])
    ++n;
  return n;
}

int strcmp(const char* a, const char* b) {
  auto* p = reinterpret_cast<const unsigned char*>(a);
  auto* q = reinterpret_cast<const unsigned char*>(b);
  while (*p && *p == *q)
    ++p, ++q;
  return *p - *q;
}
}
