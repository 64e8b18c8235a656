#include "unpack.h"

#include <cstddef>

#include "decode.h"
#include "header_scan.h"
#include "safe_name.h"
#include "section.h"
#include "stream.h"

namespace {

bool starts_with(const char* line, size_t len, const char* prefix, size_t prefix_len) {
  return len >= prefix_len && __builtin_memcmp(line, prefix, prefix_len) == 0;
}

void say_error(const char* text) {
  put_str(std_err(), text);
}

} // namespace

bool unpack_input(stream* in) {
  // Room for a header line whose name fills dest, with a mode in front.
  char buf[path_max + 80];
  char dest[path_max];
  bool whole;

  // Header search: the first "begin " line that carries a mode and a name.
  for (;;) {
    size_t len = read_line(in, buf, sizeof buf, &whole);
    if (len == 0) {
      // A read error is no proof that there is no header: the caller
      // reports the error instead.
      if (!read_error(in)) say_error("No begin line\n");
      return true;
    }
    if (!starts_with(buf, len, header_start, sizeof header_start - 1)) continue;
    header_scan_result r = scan_header(buf, len, whole, dest, sizeof dest);
    if (r == header_ok) break;
    if (r == header_name_too_long) {
      report_error(dest, error_name_too_long());
      return false;
    }
    if (r == header_name_with_zero) {
      report_error(dest, refuse_control_chars);
      return false;
    }
  }

  // The name is the sender's: nothing is created where it may not lead.
  if (int refusal = check_header_name(dest)) {
    report_error(dest, refusal);
    return false;
  }
  // The decoded bytes would mix with the program's own messages.
  if (messages_go_to(dest)) {
    report_error(dest, refuse_messages_file);
    return false;
  }
  // Creating the output would truncate the input before it is read.
  if (same_file(in, dest)) {
    put_name(std_err(), dest);
    say_error(": input and output are the same file\n");
    return false;
  }
  stream* out = create_write(dest, stream_raw);
  if (!out) {
    report_error(dest, last_error());
    return false;
  }

  // Trailer check: the very next line must be "end", unless a lone "end"
  // already ended the data.
  if (!decode(in, out)) {
    size_t len = read_line(in, buf, sizeof buf, &whole);
    bool trailer = whole && is_trailer_line(buf, len);
    if (!trailer && !read_error(in)) say_error("No end line\n");
  }

  if (int err = close_stream(out)) {
    report_error(dest, err);
    return false;
  }
  return true;
}
