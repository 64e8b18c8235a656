// The streaming encoder: header line, data lines of 45 bytes, the last
// shorter line, the zero-count line and the trailer. Whole lines go through
// the line kernels many at a time; bytes that do not fill a line wait in the
// encoder.
#include <cstddef>

#include "lines.h"
#include "section.h"
#include "zef.h"

static_assert(ZEF_LINE_BYTES == line_bytes && ZEF_LINE_CHARS == full_line_chars);

namespace {

// Copies the zero-terminated text to out; returns the end.
char* put_text(char* out, const char* text) {
  while (*text)
    *out++ = *text++;
  return out;
}

// The octal digits of mode, without leading zeros; returns their count.
size_t octal_digits(unsigned mode, char* digits) {
  char rev[12];
  size_t k = 0;
  do {
    rev[k++] = char('0' + (mode & 7));
    mode >>= 3;
  } while (mode);
  for (size_t i = 0; i < k; ++i)
    digits[i] = rev[k - 1 - i];
  return k;
}

char* put_line_end(char* out) {
  *out++ = section_line_end[0];
  *out++ = section_line_end[1];
  return out;
}

} // namespace

extern "C" {

// A null name is refused like an empty one.
int zef_name_ok(const char* name) {
  return zef_check_name(name, ZEF_RULES_ENCODE) == 0;
}

size_t zef_encode_header(const char* name, unsigned mode, char* out, size_t cap) {
  if (!zef_name_ok(name)) return 0;
  char digits[12];
  size_t n_digits = octal_digits(mode, digits);
  size_t len = sizeof header_start - 1 + n_digits + 1 + __builtin_strlen(name) + 2;
  if (len > cap) return len;
  char* o = put_text(out, header_start);
  for (size_t k = 0; k < n_digits; ++k)
    *o++ = digits[k];
  *o++ = ' ';
  o = put_line_end(put_text(o, name));
  return len;
}

void zef_encoder_init(zef_encoder* e) {
  e->zef_held_len = 0;
}

size_t zef_encode(zef_encoder* e, const void* in, size_t n, char* out) {
  const unsigned char* p = static_cast<const unsigned char*>(in);
  char* o = out;
  if (e->zef_held_len) {
    size_t take = line_bytes - e->zef_held_len < n ? line_bytes - e->zef_held_len : n;
    if (take)
      __builtin_memcpy(e->zef_held + e->zef_held_len, p, take); // in may be null when n is 0
    e->zef_held_len += take;
    p += take;
    n -= take;
    if (e->zef_held_len < line_bytes) return 0;
    encode_lines(e->zef_held, 1, o);
    o += full_line_chars;
    e->zef_held_len = 0;
  }
  size_t blocks = n / line_bytes;
  if (blocks) encode_lines(p, blocks, o);
  o += blocks * full_line_chars;
  p += blocks * line_bytes;
  n -= blocks * line_bytes;
  if (n) __builtin_memcpy(e->zef_held, p, n);
  e->zef_held_len = n;
  return size_t(o - out);
}

size_t zef_encode_flush(zef_encoder* e, char* out) {
  if (!e->zef_held_len) return 0;
  size_t len = encode_line(e->zef_held, e->zef_held_len, out);
  e->zef_held_len = 0;
  return len;
}

size_t zef_encode_end(zef_encoder* e, char* out) {
  char* o = out + zef_encode_flush(e, out);
  o += encode_line(nullptr, 0, o); // the zero-count line
  o = put_line_end(put_text(o, trailer_word));
  return size_t(o - out);
}

// 0 also when the size does not fit a size_t: a wrapped size would be small,
// and zef_encode_all would take a buffer of that size for the whole section.
size_t zef_encoded_size(const char* name, unsigned mode, size_t n) {
  size_t header = zef_encode_header(name, mode, nullptr, 0);
  if (!header) return 0;
  size_t last = n % line_bytes;
  size_t last_line = last ? 1 + (last + 2) / 3 * 4 + 2 : 0;
  size_t ending = header + last_line + 3 + sizeof trailer_word - 1 + 2;
  size_t full, total;
  if (__builtin_mul_overflow(n / line_bytes, full_line_chars, &full) ||
      __builtin_add_overflow(full, ending, &total))
    return 0;
  return total;
}

size_t zef_encode_all(const char* name, unsigned mode, const void* in, size_t n, char* out,
                      size_t cap) {
  size_t total = zef_encoded_size(name, mode, n);
  if (!total || total > cap) return 0;
  zef_encoder e;
  zef_encoder_init(&e);
  char* o = out + zef_encode_header(name, mode, out, cap);
  o += zef_encode(&e, in, n, o);
  o += zef_encode_end(&e, o);
  return size_t(o - out);
}

} // extern "C"
