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

// Flattened: the group layout's functions are inlined even where the build
// optimises for size (DOS), since every decoded byte passes here.
[[gnu::flatten]] size_t decode_line(const char* line, size_t len, unsigned char* out) {
  size_t n = char_to_sixbit(line[0]);
  // The groups whose three bytes are all kept and whose four characters are
  // all in the line (every one, on an undamaged line) go without a check
  // per character.
  size_t in_line = len > 0 ? (len - 1) / 4 : 0;
  size_t plain = n / 3 < in_line ? n / 3 : in_line;
  for (size_t g = 0; g < plain; ++g) {
    byte_group b = unpack_group(line + 1 + g * 4);
    out[g * 3] = b.c1;
    out[g * 3 + 1] = b.c2;
    out[g * 3 + 2] = b.c3;
  }
  for (size_t i = 1 + plain * 4, done = plain * 3; done < n; i += 4) {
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

namespace {

// True when one of the 60 characters at chars is at most text_control_max,
// eight at a time: taking text_control_max + 1 from every byte of a 64-bit
// word sets the top bit of each byte below that (a borrow can set it in a
// byte above one too, but only when that one was below), and "& ~w" leaves
// out the bytes whose top bit was set already.
bool holds_control(const char* chars) {
  constexpr unsigned long long ones = ~0ull / 255, tops = ones * 0x80;
  constexpr unsigned long long below = ones * (text_control_max + 1);
  unsigned long long found = 0;
  for (size_t at = 0; at < 60; at += 8) {
    unsigned long long w;
    __builtin_memcpy(&w, chars + (at < 52 ? at : 52), sizeof w); // the last word overlaps
    found |= (w - below) & ~w & tops;
  }
  return found != 0;
}

} // namespace

size_t decode_full_lines_scalar(const char* text, size_t len, unsigned char* out, size_t room,
                                size_t* used) {
  const char *p = text, *end = text + len;
  size_t made = 0;
  while (size_t(end - p) > decode_room_min && room - made >= decode_room_min) {
    size_t line = full_line_length(p);
    if (!line) break;
    if (holds_control(p + 1)) break;
    made += decode_line(p, full_line_chars - 2, out + made);
    p += line;
  }
  *used = size_t(p - text);
  return made;
}

// Moves each run between carriage returns down in one block: a section has
// one CR a line, so a line's worth of bytes moves per search and copy.
size_t drop_carriage_returns_scalar(unsigned char* b, size_t n) {
  if (n == 0) return 0; // b may be null then, which memchr may not be given
  const unsigned char* cr = static_cast<const unsigned char*>(__builtin_memchr(b, '\r', n));
  if (!cr) return n;
  size_t out = size_t(cr - b);
  for (size_t k = out + 1; k < n;) {
    const void* next = __builtin_memchr(b + k, '\r', n - k);
    size_t run = next ? size_t(static_cast<const unsigned char*>(next) - (b + k)) : n - k;
    __builtin_memmove(b + out, b + k, run);
    out += run;
    k += run + 1;
  }
  return out;
}
