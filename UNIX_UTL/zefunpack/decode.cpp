#include "decode.h"

#include <cstddef>

#include "lines.h"
#include "section.h"
#include "sixbit.h"
#include "stream.h"

namespace {

// Writes the n bytes of the data line p (len characters as read, without the
// line feed) to f, by the same rule as the kernels that decode whole lines:
// positions missing from the line read as blanks, so lines whose trailing
// blanks were stripped in transit decode as if the blanks were still there.
void outdec(const char* p, size_t len, stream* f, size_t n) {
  unsigned char* bytes = reinterpret_cast<unsigned char*>(write_space(f, n));
  write_commit(f, decode_line(p, len, bytes));
}

// Decodes the whole data lines already in the input buffer, many at a time,
// straight into the output buffer, by the same rules as the loop in decode.
// Returns false when it took no line: the next one is the zero-count line or
// "end", straddles two reads, or the input has ended.
bool decode_buffered_lines(stream* in, stream* out) {
  size_t avail = 0, room = 0;
  const char* text = reinterpret_cast<const char*>(read_view(in, &avail));
  avail = before_trailer_line(text, avail);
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
  // Every character decode_line may read, and the line feed.
  char buf[decode_line_reach + 1];
  for (;;) {
    if (decode_buffered_lines(in, out)) continue;
    size_t len = read_line(in, buf, sizeof buf, nullptr);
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
    if (is_trailer_line(buf, len)) return true;
    // "end" as the input's last line, without a line feed, ends the data too;
    // as a trailer it is incomplete.
    if (is_trailer_line_cut(buf, len)) return false;
    size_t n = char_to_sixbit(buf[0]);
    if (n == 0) return false; // the zero-count line
    outdec(buf, buf[len - 1] == '\n' ? len - 1 : len, out, n);
  }
}
