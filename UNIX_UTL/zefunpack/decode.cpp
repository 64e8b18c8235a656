#include "decode.h"

#include <cstddef>

#include "group.h"
#include "lines.h"
#include "sixbit.h"
#include "stream.h"

namespace {

// Data characters a count of 63 asks for, the most a count character can say.
constexpr size_t max_expected = (63 + 2) / 3 * 4;

// Writes the first min(n, 3) bytes of the group at p to f; returns the count.
size_t outdec(const char* p, unsigned char* f, int n) {
  byte_group g = unpack_group(p);
  f[0] = g.c1;
  if (n >= 2) f[1] = g.c2;
  if (n >= 3) f[2] = g.c3;
  return n < 3 ? size_t(n) : 3;
}

// A data line that is exactly "end" ends the data as the zero-count line
// would, and is the trailer: no encoder writes "e" as a count character, and
// when the zero-count line is lost in transit the "end" line and the mail
// after it are not appended to the file as garbage.
constexpr char lone_end[] = "end\n";
constexpr size_t lone_end_len = sizeof lone_end - 1;

bool is_lone_end(const char* line, size_t len) {
  return len == lone_end_len && __builtin_memcmp(line, lone_end, lone_end_len) == 0;
}

// The characters of text (which starts at a line start) before its first
// line that is exactly "end"; len when it has none. Encoded data holds no
// lower-case letters, so the search for "e" rarely stops.
size_t before_lone_end(const char* text, size_t len) {
  for (size_t at = 0; at < len;) {
    const void* e = __builtin_memchr(text + at, 'e', len - at);
    if (!e) break;
    size_t k = size_t(static_cast<const char*>(e) - text);
    if ((k == 0 || text[k - 1] == '\n') && is_lone_end(text + k, len - k < 4 ? len - k : 4))
      return k;
    at = k + 1;
  }
  return len;
}

// Decodes the whole data lines already in the input buffer, many at a time,
// straight into the output buffer, by the same rules as the loop in decode.
// Returns false when it took no line: the next one is the zero-count line or
// "end", straddles two reads, or the input has ended.
bool decode_buffered_lines(stream* in, stream* out) {
  size_t avail = 0, room = 0;
  const char* text = reinterpret_cast<const char*>(read_view(in, &avail));
  avail = before_lone_end(text, avail);
  if (avail == 0) return false;
  unsigned char* f = reinterpret_cast<unsigned char*>(write_room(out, decode_room_min, &room));
  size_t used = 0;
  size_t made = decode_lines(text, avail, f, room, &used);
  read_skip(in, used);
  write_commit(out, made);
  return used != 0;
}

} // namespace

bool decode(stream* in, stream* out) {
  // Count character, the data characters, their line feed, and room for
  // blank restoration up to max_expected.
  char buf[1 + max_expected + 3];
  for (;;) {
    if (decode_buffered_lines(in, out)) continue;
    size_t len = read_line(in, buf, 1 + max_expected + 1, nullptr);
    if (read_error(in) && (len == 0 || buf[len - 1] != '\n')) {
      // Reading failed inside this line: what is missing is unknown, not
      // blank, so the line is not decoded, and the data may go on past the
      // failure. The caller reports the error.
      return false;
    }
    if (len == 0) {
      put_str(std_out(stream_console), "Short file\n");
      return false;
    }
    if (len == 1 && buf[0] == '\n') continue; // empty lines between data lines
    if (is_lone_end(buf, len)) return true;
    // "end" as the input's last line, without a line feed, ends the data too;
    // as a trailer it is incomplete.
    if (len == lone_end_len - 1 && __builtin_memcmp(buf, lone_end, len) == 0) return false;
    int n = int(char_to_sixbit(buf[0]));
    if (n == 0) return false; // the zero-count line

    // Blank restoration: the line feed and every position missing from the
    // line read as zero, so lines whose trailing blanks were stripped in
    // transit decode as if the blanks were still there.
    size_t expected = size_t(n + 2) / 3 * 4;
    for (size_t i = buf[len - 1] == '\n' ? len - 1 : len; i <= expected; ++i)
      buf[i] = ' ';

    unsigned char* f = reinterpret_cast<unsigned char*>(write_space(out, size_t(n)));
    size_t written = 0;
    for (size_t bp = 1; n > 0; bp += 4, n -= 3)
      written += outdec(buf + bp, f + written, n);
    write_commit(out, written);
  }
}
