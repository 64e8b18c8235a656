// The memory and string helpers that compiled code calls without a C
// runtime: memory and strings, the heap of the directory search's name
// lists (the system's process heap) and the environment. The stream layer looks for line feeds, CRs
// and Ctrl-Z with memchr over whole buffers, so memchr compares 16 bytes at a time (every x86-64
// has SSE2); block copies use the processor's fast string moves.
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" {

void* memcpy(void* dst, const void* src, size_t n) {
  void* d = dst;
  asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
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
  void* d = dst;
  asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
  return dst;
}

int memcmp(const void* a, const void* b, size_t n) {
  auto* p = static_cast<const unsigned char*>(a);
  auto* q = static_cast<const unsigned char*>(b);
  for (; n; --n, ++p, ++q)
    if (*p != *q) return *p - *q;
  return 0;
}

void* memchr(const void* s, int c, size_t n) {
  auto* p = static_cast<const unsigned char*>(s);
  unsigned char b = static_cast<unsigned char>(c);
  const __m128i want = _mm_set1_epi8(static_cast<char>(b));
  for (; n >= 16; n -= 16, p += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(v, want)))
      return const_cast<unsigned char*>(p + __builtin_ctz(unsigned(hits)));
  }
  for (; n; --n, ++p)
    if (*p == b) return const_cast<unsigned char*>(p);
  return nullptr;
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

void* realloc(void* p, size_t n) {
  HANDLE heap = GetProcessHeap();
  return p ? HeapReAlloc(heap, 0, p, n) : HeapAlloc(heap, 0, n);
}

void free(void* p) {
  if (p) HeapFree(GetProcessHeap(), 0, p);
}

// The line kernels' dispatcher reads ZEF_KERNELS once; one variable at a
// time is all it needs.
char* getenv(const char* name) {
  static char value[64];
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? value : nullptr;
}
}
