// The reference line kernels: one group at a time through the shared group
// layout and character mapping. Also the only kernels of builds without SIMD.
#include "group.h"
#include "lines.h"
#include "sixbit.h"

namespace {

char* put_group(const unsigned char* p, char* f) {
  sixbit_group g = pack_group(p);
  f[0] = sixbit_to_char(g.c1);
  f[1] = sixbit_to_char(g.c2);
  f[2] = sixbit_to_char(g.c3);
  f[3] = sixbit_to_char(g.c4);
  return f + 4;
}

} // namespace

size_t encode_line(const unsigned char* src, size_t n, char* dst) {
  char* f = dst;
  *f++ = sixbit_to_char(unsigned(n));
  size_t whole = n - n % 3;
  for (size_t i = 0; i < whole; i += 3)
    f = put_group(src + i, f);
  if (whole < n) {
    // Copy the last one or two bytes so that src is never read past n.
    unsigned char last[3] = {src[whole], 0, 0};
    if (n - whole == 2) last[1] = src[whole + 1];
    f = put_group(last, f);
  }
  *f++ = section_line_end[0];
  *f++ = section_line_end[1];
  return size_t(f - dst);
}

void encode_lines_scalar(const unsigned char* src, size_t blocks, char* dst) {
  for (size_t b = 0; b < blocks; ++b)
    dst += encode_line(src + b * line_bytes, line_bytes, dst);
}

size_t decode_line(const char* line, size_t len, unsigned char* out) {
  size_t n = char_to_sixbit(line[0]);
  for (size_t i = 1, done = 0; done < n; i += 4) {
    char group[4];
    for (size_t k = 0; k < 4; ++k)
      group[k] = i + k < len ? line[i + k] : ' ';
    byte_group g = unpack_group(group);
    out[done++] = g.c1;
    if (done < n) out[done++] = g.c2;
    if (done < n) out[done++] = g.c3;
  }
  return n;
}

size_t decode_lines_scalar(const char* text, size_t len, unsigned char* out, size_t room,
                           size_t* used) {
  const char *p = text, *end = text + len;
  size_t made = 0;
  while (p < end) {
    const char* lf = static_cast<const char*>(__builtin_memchr(p, '\n', size_t(end - p)));
    if (!lf) break;
    if (lf != p) {
      size_t n = char_to_sixbit(p[0]);
      if (n == 0 || room - made < n) break;
      made += decode_line(p, size_t(lf - p), out + made);
    }
    p = lf + 1;
  }
  *used = size_t(p - text);
  return made;
}

size_t drop_carriage_returns_scalar(unsigned char* b, size_t n) {
  size_t out = 0;
  for (size_t k = 0; k < n; ++k)
    if (b[k] != '\r') b[out++] = b[k];
  return out;
}
