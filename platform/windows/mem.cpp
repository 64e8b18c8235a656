// What compiled code calls without a C runtime, beyond the memory and
// string functions of platform/c_strings.cpp: memchr, the heap of the
// directory search's name lists (the system's process heap). The stream layer looks for line feeds,
// CRs and Ctrl-Z with memchr over whole buffers, so memchr compares 16 bytes at a time (every
// x86-64 has SSE2).
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" {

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

void* realloc(void* p, size_t n) {
  HANDLE heap = GetProcessHeap();
  return p ? HeapReAlloc(heap, 0, p, n) : HeapAlloc(heap, 0, n);
}

void free(void* p) {
  if (p) HeapFree(GetProcessHeap(), 0, p);
}
}
