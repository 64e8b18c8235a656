// Decoding one input: the section codec finds the section and decodes it;
// this file creates the file its header names, checks the name first, and
// turns what the codec found into the messages.
#include "unpack.h"

#include <cstddef>

#include "stream.h"
#include "zef.h"

namespace {

// Reading the input failed: the caller reports it.
constexpr int read_failed = -1;

void say_error(const char* text) {
  put_str(std_err(), text);
}

// Writes the n bytes that the decoder made in f's buffer to f.
void outdec(stream* f, size_t n) {
  write_commit(f, n);
}

// Feeds the rest of in to the decoder, its bytes going straight into out's
// buffer (none before the header, when out is null), until the decoder has
// something to say other than that it wants input or room. A read error is
// not the end of the input: the line it cut short is not decoded.
int decode(stream* in, stream* out, zef_decoder* d) {
  for (;;) {
    size_t avail = 0, room = 0, used = 0, made = 0;
    const unsigned char* text = read_view(in, &avail);
    unsigned char* dst = nullptr;
    if (out) dst = reinterpret_cast<unsigned char*>(write_room(out, write_space_max, &room));
    int r;
    if (avail)
      r = zef_decode(d, text, avail, &used, dst, room, &made);
    else if (read_error(in))
      return read_failed;
    else
      r = zef_decode_end(d, dst, room, &made);
    read_skip(in, used);
    if (out) outdec(out, made);
    if (r != ZEF_NEED_INPUT && r != ZEF_OUTPUT_FULL) return r;
  }
}

} // namespace

bool unpack_input(stream* in) {
  char dest[path_max];
  static zef_decoder d; // the programs decode one input at a time
  zef_decoder_init(&d, dest, sizeof dest);

  // Header search: the first "begin " line that carries a mode and a name.
  int r = decode(in, nullptr, &d);
  if (r == ZEF_NO_BEGIN) say_error("No begin line\n");
  if (r == ZEF_NAME_TOO_LONG) report_error(dest, error_name_too_long());
  if (r == ZEF_NAME_WITH_ZERO) report_error(dest, refuse_control_chars);
  if (r == ZEF_NO_BEGIN || r == read_failed) return true;
  if (r != ZEF_HEADER) return false;

  // The name is the sender's: nothing is created where it may not lead, as
  // this system reads it.
  if (int reason = zef_check_name(dest, system_name_rules.header_names)) {
    report_error(dest, refuse_name_for(reason));
    return false;
  }
  // The decoded bytes would mix with the program's own messages.
  if (messages_go_to(dest)) {
    report_error(dest, refuse_messages_file);
    return false;
  }
  // A section that names its own input would replace the file it is read
  // from.
  if (same_file(in, dest)) {
    put_name(std_err(), dest);
    say_error(": input and output are the same file\n");
    return false;
  }
  // Written beside the name and put in its place when the section ends, so
  // that a failure or an interruption leaves the file there as it was.
  stream* out = create_beside(dest, stream_raw);
  if (!out) {
    report_error(dest, last_error());
    return false;
  }

  r = decode(in, out, &d);
  // A read error is no end of the section: what follows is unknown, so the
  // file at the name stays as it was. The caller reports the error.
  if (r == read_failed) {
    discard_stream(out);
    return true;
  }
  if (r == ZEF_SHORT) put_str(std_out(stream_console), "Short file\n");
  if (r == ZEF_SHORT || r == ZEF_NO_END) say_error("No end line\n");

  if (int err = close_stream(out)) {
    report_error(dest, err);
    return false;
  }
  return true;
}
