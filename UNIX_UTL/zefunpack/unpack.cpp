// Decoding one input: the section codec finds the section and decodes it;
// this file creates the file its header names, checks the name first, and
// turns what the codec found into the messages.
#include "unpack.h"

#include <cstddef>

#include "stream.h"
#include "unpack_steps.h"
#include "zef.h"

namespace {

// Reading the input failed: the caller reports it.
constexpr int read_failed = -1;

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
  if (say_no_header(r, dest) || r == read_failed) return true;
  if (r != ZEF_HEADER) return false;

  stream* out = create_for_header(in, dest);
  if (!out) return false;
  r = decode(in, out, &d);
  // A read error is no end of the section: what follows is unknown, so the
  // file at the name stays as it was. The caller reports the error.
  if (r == read_failed) {
    discard_stream(out);
    return true;
  }
  return finish_section(r, out, dest);
}
