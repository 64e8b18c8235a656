// zefpack: writes one file, or standard input, as an encoded text section.
//
//   zefpack remotefile                   standard input to standard output
//   zefpack infile remotefile zefdoc     infile to zefdoc
//
// The header line carries remotefile, the name the receiving side creates.
#include <cstddef>

#include "help_switch.h"
#include "lines.h"
#include "names.h"
#include "section.h"
#include "stream.h"

namespace {

void put_usage(stream* s, const char* prog) {
  put_str(s, "Usage: ");
  put_name(s, prog);
  put_str(s, " [infile] remotefile [zefdoc]\n");
}

// The help text is the documented one word for word, its odd spellings
// ("zefwrap", "standart") included on purpose: the manual page quotes it and
// the tests compare it byte for byte. Do not correct it.
void put_help(stream* s, const char* prog) {
  put_str(s, "Program performs zefwrap on a file.\nTo use type ");
  put_name(s, prog);
  put_str(s, " [infile] remotefile [zefdoc]\n"
             "When activated without first and third arguments uses standart input and output\n");
}

// Writes the data line for the n bytes at p (n at most 45) to f, by the same
// rule as the kernels that encode whole blocks.
void outdec(const unsigned char* p, size_t n, stream* f) {
  char* line = write_space(f, full_line_chars);
  write_commit(f, encode_line(p, n, line));
}

// Encodes the full blocks that are already buffered on both sides, many lines
// per call, straight from the input buffer into the output buffer. Returns
// false when fewer than 45 bytes are buffered: the next block straddles two
// reads or is the last one.
bool encode_buffered_blocks(stream* in, stream* out) {
  size_t avail = 0, room = 0;
  const unsigned char* src = read_view(in, &avail);
  if (avail < line_bytes) return false;
  char* dst = write_room(out, full_line_chars, &room);
  size_t blocks =
      avail / line_bytes < room / full_line_chars ? avail / line_bytes : room / full_line_chars;
  encode_lines(src, blocks, dst);
  read_skip(in, blocks * line_bytes);
  write_commit(out, blocks * full_line_chars);
  return true;
}

// Writes one data line per block of up to 45 bytes, then the zero-count line.
// A read error stops it before the zero-count line, so that the section
// stays visibly incomplete.
void encode(stream* in, stream* out) {
  unsigned char buf[line_bytes];
  for (;;) {
    if (encode_buffered_blocks(in, out)) continue;
    size_t n = read_bytes(in, buf, line_bytes);
    if (n == 0 && read_error(in)) return;
    outdec(buf, n, out);
    if (n == 0 || read_error(in)) return;
  }
}

void say(const char* a, const char* b) {
  stream* e = std_err();
  put_name(e, a);
  put_str(e, b);
}

} // namespace

int main(int argc, char** argv) {
  const char* prog = argv[0] ? argv[0] : "zefpack";
  if (argc != 2 && argc != 4) {
    put_usage(std_err(), prog);
    exit_program(2);
  }
  if (is_help_switch(argv[1])) {
    put_help(std_out(stream_console), prog);
    exit_checking_stdout(0);
  }
  if (is_version_switch(argv[1])) {
    put_str(std_out(stream_console), "zefpack " ZEF_VERSION "\n");
    exit_checking_stdout(0);
  }

  stream *in, *out;
  const char *in_name = "stdin", *out_name = "stdout", *name = argv[argc == 4 ? 2 : 1];
  if (!is_remote_name_ok(name)) {
    put_str(std_err(), "remotefile may not be empty or hold white space or control characters\n");
    exit_program(2);
  }
  if (argc == 4) {
    in_name = argv[1];
    out_name = argv[3];
    in = open_read(in_name, stream_raw);
    if (!in) {
      report_error(in_name, last_error());
      exit_program(1);
    }
    // Creating the output would truncate the input before it is read.
    if (same_file(in, out_name)) {
      say(out_name, ": input and output are the same file\n");
      close_stream(in);
      exit_program(4);
    }
    out = create_write_any(out_name, stream_text);
    if (!out) {
      report_error(out_name, last_error());
      close_stream(in);
      exit_program(4);
    }
  } else {
    in = std_in(stream_raw);
    out = std_out(stream_text);
    // Appending the section to the file being read would feed it back
    // into the input without end.
    if (same_regular_file(in, out)) {
      say(out_name, ": input and output are the same file\n");
      exit_program(4);
    }
    // A person who typed the name of a file alone would otherwise wait in
    // silence for input they did not mean to give.
    if (is_terminal(in)) {
      say("Reading standard input; end it with ", end_of_input_keys);
      put_str(std_err(), "\n");
    }
  }
  // Once the output has failed, reading on would only waste time.
  exit_on_write_error(out, out_name, 4);

  put_str(out, header_start);
  put_octal(out, header_mode);
  put_str(out, " ");
  put_str(out, name);
  put_str(out, "\n");
  // The header goes out before any input is read: an output that takes
  // nothing (a closed or full standard output) ends the run at once.
  flush_stream(out);
  encode(in, out);

  int read_err = read_error(in);
  close_stream(in);
  if (read_err) {
    close_stream(out);
    report_error(in_name, read_err);
    exit_program(1);
  }
  put_str(out, trailer_line);
  if (int err = close_stream(out)) {
    report_error(out_name, err);
    exit_program(4);
  }
  exit_program(0);
}
