// Decoding one input: the section codec finds the section and decodes it;
// this file creates the file its header names, checks the name first, and
// turns what the codec found into the messages. The options (unpack.h)
// send the bytes elsewhere or nowhere, and go on after a section.
#include "unpack.h"

#include <cstddef>

#include "exit_status.h"
#include "output_place.h"
#include "stream.h"
#include "unpack_steps.h"
#include "zef.h"

namespace {

// Reading the input failed: the caller reports it.
constexpr int read_failed = -1;

// With --all: the text the decoder took but did not use when a section
// ended, which the search for the next one reads before the rest of the
// input (zef_decoder_unused).
char carry[2 * ZEF_DECODER_TEXT + 16];
size_t carry_len, carry_pos;

// Room for the bytes of a section that no file or stream takes: counted
// for --list, passed over for a refused name under --all.
unsigned char scratch[4096];
// The bytes the current section decoded to.
unsigned long long decoded;

// Writes the n bytes that the decoder made in f's buffer to f.
void outdec(stream* f, size_t n) {
  write_commit(f, n);
}

// Feeds the rest of in to the decoder, its bytes going straight into out's
// buffer (none before the header, when out is null; into scratch when
// counted), until the decoder has something to say other than that it
// wants input or room. A read error is not the end of the input: the line
// it cut short is not decoded.
int decode(stream* in, stream* out, zef_decoder* d, bool counted) {
  for (;;) {
    size_t avail = 0, room = 0, used = 0, made = 0;
    bool from_carry = option(&unpack_options::all) && carry_pos < carry_len;
    const unsigned char* text;
    if (from_carry) {
      text = reinterpret_cast<const unsigned char*>(carry + carry_pos);
      avail = carry_len - carry_pos;
    } else {
      text = read_view(in, &avail);
    }
    unsigned char* dst = nullptr;
    if (out) {
      dst = reinterpret_cast<unsigned char*>(write_room(out, write_space_max, &room));
    } else if (command_line_options && counted) {
      dst = scratch;
      room = sizeof scratch;
    }
    int r;
    if (avail)
      r = zef_decode(d, text, avail, &used, dst, room, &made);
    else if (read_error(in))
      return read_failed;
    else
      r = zef_decode_end(d, dst, room, &made);
    if (from_carry)
      carry_pos += used;
    else
      read_skip(in, used);
    if (out) outdec(out, made);
    if (command_line_options) decoded += made;
    if (r != ZEF_NEED_INPUT && r != ZEF_OUTPUT_FULL) return r;
  }
}

// Puts the text the decoder did not use in front of what is left of the
// carry, for the search for the next section.
void keep_text_not_used(const zef_decoder* d) {
  size_t rest = carry_len - carry_pos;
  size_t n = zef_decoder_unused(d, carry, 0); // measures only
  // Cannot happen: the decoder holds no more than it took.
  if (rest > sizeof carry || n > sizeof carry - rest) return;
  __builtin_memmove(carry + n, carry + carry_pos, rest);
  zef_decoder_unused(d, carry, n);
  carry_len = n + rest;
  carry_pos = 0;
}

// The status that an incomplete input or section calls for.
int incomplete() {
  return option(&unpack_options::strict) ? status_incomplete : status_ok;
}

void put_number(stream* s, unsigned long long v, unsigned base) {
  char digits[24];
  size_t at = sizeof digits;
  digits[--at] = '\0';
  do {
    digits[--at] = char('0' + v % base);
    v /= base;
  } while (v);
  put_str(s, digits + at);
}

// The --list line of a section: mode, size, how it ended, and its name,
// with the reason when no file would be made (err), as a run says it.
void list_section(const zef_decoder* d, const char* dest, int r, int err) {
  stream* s = std_out(stream_console);
  put_number(s, zef_decoder_mode(d), 8);
  put_str(s, " ");
  put_number(s, decoded, 10);
  if (err) {
    put_str(s, " refused ");
    if (r == ZEF_NAME_TOO_LONG)
      put_cut_name_error(s, dest);
    else
      put_error(s, dest, err);
    return;
  }
  put_str(s, r == ZEF_COMPLETE ? " complete " : r == ZEF_SHORT ? " short " : " no end ");
  put_name(s, dest);
  put_str(s, "\n");
}

// A header whose name the decoder itself refused (too long, or with a zero
// byte): nothing of its section is read.
int header_refused(const zef_decoder* d, int r, const char* dest) {
  if (command_line_options) decoded = 0;
  if (option(&unpack_options::list))
    list_section(d, dest, r, r == ZEF_NAME_TOO_LONG ? error_name_too_long() : refuse_control_chars);
  else
    say_no_header(r, dest);
  return status_output_error;
}

// The section whose header d has just read: decoded into the file it
// names, to standard output, or (--list, and a refused name under --all)
// only counted. Its status, or read_failed.
int unpack_section(stream* in, zef_decoder* d, const char* dest) {
  bool list = option(&unpack_options::list);
  bool to_stdout = option(&unpack_options::to_stdout);
  stream* out = nullptr;
  int err = 0;
  if (to_stdout) {
    out = std_out(stream_raw);
  } else if (list) {
    // (Only the backends that take options have check_beside.)
    if constexpr (command_line_options) {
      err = header_refusal(in, dest);
      if (!err) err = check_beside(dest);
    }
  } else {
    out = create_for_header(in, dest);
    // The rest of the input is not read: nothing more is said of it.
    if (!out && !option(&unpack_options::all)) return status_output_error;
  }
  if (command_line_options) decoded = 0;
  int r = decode(in, out, d, !out);
  // A read error is no end of the section: what follows is unknown, so the
  // file at the name stays as it was. The caller reports the error.
  if (r == read_failed) {
    if (out && !to_stdout) discard_stream(out);
    return read_failed;
  }
  int status = r == ZEF_COMPLETE ? status_ok : incomplete();
  if (list) {
    list_section(d, dest, r, err);
    return err ? status_output_error : status;
  }
  if (to_stdout) {
    // Each section reaches the reader when it ends (a failed write ends
    // the run here).
    flush_stream(out);
    say_section_end(r);
    return status;
  }
  if (!out) return status_output_error; // refused, and said so
  return finish_section(r, out, dest) ? status : status_output_error;
}

} // namespace

int unpack_input(stream* in) {
  char dest[path_max];
  static zef_decoder d; // the programs decode one input at a time
  int status = status_ok;
  if (command_line_options) carry_len = carry_pos = 0;
  for (bool first = true;; first = false) {
    zef_decoder_init(&d, dest, sizeof dest);
    // Header search: the first "begin " line that carries a mode and a name.
    int r = decode(in, nullptr, &d, false);
    if (r == read_failed) return status;
    if (r == ZEF_NO_BEGIN) {
      // Said only of an input without any section.
      if (!first) return status;
      say_no_header(r, dest);
      return incomplete();
    }
    int s = r == ZEF_HEADER ? unpack_section(in, &d, dest) : header_refused(&d, r, dest);
    if (s == read_failed) return status;
    if (s > status) status = s;
    // Nothing after a Ctrl-Z is read.
    if (!option(&unpack_options::all) || zef_decoder_ended(&d)) return status;
    keep_text_not_used(&d);
  }
}
