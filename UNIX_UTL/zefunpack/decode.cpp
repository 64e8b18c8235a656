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

// Decodes the whole data lines already in the input buffer, many at a time,
// straight into the output buffer, by the same rules as the loop in decode.
// Returns false when it took no line: the next one is the zero-count line,
// straddles two reads, or the input has ended.
bool decode_buffered_lines(stream* in, stream* out) {
  size_t avail = 0, room = 0;
  const char* text = reinterpret_cast<const char*>(read_view(in, &avail));
  if (avail == 0) return false;
  unsigned char* f = reinterpret_cast<unsigned char*>(write_room(out, decode_room_min, &room));
  size_t used = 0;
  size_t made = decode_lines(text, avail, f, room, &used);
  read_skip(in, used);
  write_commit(out, made);
  return used != 0;
}

} // namespace

void decode(stream* in, stream* out) {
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
      return;
    }
    if (len == 0) {
      put_str(std_out(stream_console), "Short file\n");
      return;
    }
    if (len == 1 && buf[0] == '\n') continue; // empty lines between data lines
    int n = int(char_to_sixbit(buf[0]));
    if (n == 0) return; // the zero-count line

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
