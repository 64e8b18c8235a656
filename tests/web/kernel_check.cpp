// Every line kernel of a WebAssembly build against the scalar reference,
// byte for byte, run by kernels.test.mjs in Node.js: encoding random and
// extreme blocks, decoding texts of every count with stripped, damaged,
// empty and unterminated lines under every output room (and, for the full
// line decoder, with carriage returns and Ctrl-Z as they arrive), and dropping
// carriage returns at every density and length. Guard bytes around every
// output catch writes outside it. Each mismatch is written to standard error
// (host handle 2); kernel_check returns their number.
#include <cstddef>

#include "host.h"
#include "lines.h"

namespace {

constexpr size_t guard = 64;
constexpr unsigned char guard_byte = 0x5a;
unsigned long long rng_state = 0x9e3779b97f4a7c15ull;
int failures;

unsigned next_random() {
  rng_state ^= rng_state << 13;
  rng_state ^= rng_state >> 7;
  rng_state ^= rng_state << 17;
  return unsigned(rng_state >> 32);
}

void say(const char* text) {
  host_write(2, text, __builtin_strlen(text));
}

void fail(const char* kernel, const char* what, size_t case_no) {
  ++failures;
  char digits[24];
  size_t k = sizeof digits;
  digits[--k] = '\n';
  do {
    digits[--k] = char('0' + case_no % 10);
    case_no /= 10;
  } while (case_no);
  say(kernel);
  say(": ");
  say(what);
  say(", case ");
  host_write(2, digits + k, sizeof digits - k);
}

bool guards_intact(const unsigned char* buf, size_t start, size_t len) {
  for (size_t k = 0; k < guard; ++k)
    if (buf[start - guard + k] != guard_byte || buf[start + len + k] != guard_byte) return false;
  return true;
}

constexpr size_t max_blocks = 40;
constexpr size_t block_counts[] = {0, 1, 2, 3, 7, max_blocks};
unsigned char src[max_blocks * line_bytes];
unsigned char got[max_blocks * full_line_chars + 2 * guard];
unsigned char want[max_blocks * full_line_chars + 2 * guard];

void check_encode(const line_kernels& k, size_t& case_no) {
  for (int fill = 0; fill < 4; ++fill) {
    for (unsigned char& b : src)
      b = fill == 0 ? 0 : fill == 1 ? 0xff : static_cast<unsigned char>(next_random());
    for (size_t blocks : block_counts) {
      ++case_no;
      __builtin_memset(got, guard_byte, sizeof got);
      __builtin_memset(want, guard_byte, sizeof want);
      k.encode(src, blocks, reinterpret_cast<char*>(got + guard));
      encode_lines_scalar(src, blocks, reinterpret_cast<char*>(want + guard));
      size_t len = blocks * full_line_chars;
      if (__builtin_memcmp(got, want, sizeof got) != 0) fail(k.name, "encode differs", case_no);
      if (!guards_intact(got, guard, len)) fail(k.name, "encode wrote outside", case_no);
    }
  }
}

// A text of lines as a mail may bring them: full and short lines of every
// count, data characters stripped from the end or turned into blanks, empty
// lines, stray characters and counts past 45, and now and then a zero-count
// line or a last line without its line feed.
constexpr size_t text_max = 16384;
char text[text_max];

size_t make_text() {
  size_t len = 0;
  while (len + 200 < text_max) {
    unsigned kind = next_random() % 16;
    if (kind == 0) {
      text[len++] = '\n';
      continue;
    }
    size_t n = kind < 8 ? line_bytes : next_random() % 64;
    unsigned char bytes[63];
    for (size_t b = 0; b < n; ++b)
      bytes[b] = static_cast<unsigned char>(next_random());
    char line[1 + 21 * 4 + 2];
    size_t chars = encode_line(bytes, n, line) - 2;
    if (kind == 9) chars = 1 + next_random() % chars; // stripped
    if (kind == 10) line[1 + next_random() % (chars > 1 ? chars - 1 : 1)] = ' ';
    if (kind == 11) line[next_random() % chars] = char(next_random() % 256);
    if (kind == 12 && n == 0) line[0] = '`'; // zero-count line
    __builtin_memcpy(text + len, line, chars);
    len += chars;
    if (kind == 13) { // text past the groups
      for (int j = 0; j < 5; ++j)
        text[len++] = 'x';
    }
    if (kind == 14 && next_random() % 8 == 0) return len; // no final line feed
    text[len++] = '\n';
  }
  return len;
}

// Runs a kernel over the text with `room` bytes of output room on each call,
// and checks that no call writes past its room. Where the kernel takes no
// more (a zero-count line, a line without its line feed), the place is
// recorded in the bytes and the line stepped over, so that the whole text is
// decoded. The bytes go to all; returns the characters taken.
unsigned char room_buf[text_max + guard];

size_t decode_all(decode_lines_fn* kernel, size_t len, size_t room, unsigned char* all,
                  size_t* made_total, bool* outside) {
  size_t taken = 0;
  *made_total = 0;
  for (;;) {
    __builtin_memset(room_buf, guard_byte, room + guard);
    size_t used = 0;
    size_t made = kernel(text + taken, len - taken, room_buf, room, &used);
    for (size_t b = room; b < room + guard; ++b)
      if (room_buf[b] != guard_byte) *outside = true;
    if (made > room) *outside = true;
    __builtin_memcpy(all + *made_total, room_buf, made <= room ? made : room);
    *made_total += made;
    taken += used;
    if (used != 0) continue;
    const void* lf = __builtin_memchr(text + taken, '\n', len - taken);
    if (!lf) return taken;
    __builtin_memcpy(all + *made_total, &taken, sizeof taken); // where it stopped
    *made_total += sizeof taken;
    taken = size_t(static_cast<const char*>(lf) - text) + 1;
  }
}

// The text of len characters as it may arrive: most line feeds after a
// carriage return, now and then a stray carriage return or Ctrl-Z. Returns
// the new length (the text is cut to its room).
size_t as_arrived(size_t len) {
  static char plain[text_max];
  __builtin_memcpy(plain, text, len);
  size_t out = 0;
  for (size_t i = 0; i < len && out + 2 <= text_max; ++i) {
    unsigned r = next_random() % 1024;
    if (plain[i] == '\n' ? r < 768 : r == 0)
      text[out++] = '\r';
    else if (r == 1)
      text[out++] = '\x1a';
    text[out++] = plain[i];
  }
  return out;
}

constexpr size_t rooms[] = {decode_room_min, 100, 1000, text_max};
unsigned char out_got[2 * text_max], out_want[2 * text_max];

// The kernel against its reference on texts with carriage returns dropped,
// or as they arrived.
void check_decode(const char* name, decode_lines_fn* kernel, decode_lines_fn* reference,
                  bool arrived, size_t& case_no) {
  for (int round = 0; round < 60; ++round) {
    size_t len = make_text();
    if (arrived) len = as_arrived(len);
    for (size_t room : rooms) {
      ++case_no;
      bool outside = false, ignored = false;
      size_t made_got = 0, made_want = 0;
      size_t taken_got = decode_all(kernel, len, room, out_got, &made_got, &outside);
      size_t taken_want = decode_all(reference, len, room, out_want, &made_want, &ignored);
      if (taken_got != taken_want || made_got != made_want ||
          __builtin_memcmp(out_got, out_want, made_got) != 0)
        fail(name, "decode differs", case_no);
      if (outside) fail(name, "decode wrote outside its room", case_no);
    }
  }
}

// Percent of carriage returns among the bytes.
constexpr unsigned densities[] = {0, 1, 8, 50, 100};
unsigned char crs_got[300], crs_want[300];

void check_drop_crs(const line_kernels& k, size_t& case_no) {
  for (unsigned density : densities)
    for (size_t n = 0; n <= 260; ++n) {
      ++case_no;
      for (size_t b = 0; b < n; ++b)
        crs_got[b] =
            next_random() % 100 < density ? '\r' : static_cast<unsigned char>(next_random());
      __builtin_memcpy(crs_want, crs_got, n);
      size_t kept_got = k.drop_crs(crs_got, n);
      size_t kept_want = drop_carriage_returns_scalar(crs_want, n);
      if (kept_got != kept_want || __builtin_memcmp(crs_got, crs_want, kept_got) != 0)
        fail(k.name, "carriage return dropping differs", case_no);
    }
}

} // namespace

extern "C" {

// The number of kernel sets built in; kernel_set_name(i) names one.
__attribute__((export_name("kernel_sets"))) int kernel_sets() {
  size_t count = 0;
  all_line_kernels(&count);
  return int(count);
}

__attribute__((export_name("kernel_set_name"))) const char* kernel_set_name(int i) {
  size_t count = 0;
  return all_line_kernels(&count)[i].name;
}

__attribute__((export_name("kernel_check"))) int kernel_check() {
  size_t count = 0, case_no = 0;
  const line_kernels* sets = all_line_kernels(&count);
  for (size_t s = 1; s < count; ++s) {
    check_encode(sets[s], case_no);
    check_decode(sets[s].name, sets[s].decode, decode_lines_scalar, false, case_no);
    check_decode(sets[s].name, sets[s].decode_full, decode_full_lines_scalar, true, case_no);
    check_drop_crs(sets[s], case_no);
  }
  return failures;
}
}
