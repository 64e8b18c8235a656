// zefpack: writes one file, or standard input, as an encoded text section.
//
//   zefpack remotefile                   standard input to standard output
//   zefpack infile remotefile zefdoc     infile to zefdoc
//
// The header line carries remotefile, the name the receiving side creates.
#include <cstddef>

#include "group.h"
#include "help_switch.h"
#include "lines.h"
#include "section.h"
#include "sixbit.h"
#include "stream.h"

namespace {

void put_usage(stream* s, const char* prog) {
  put_str(s, "Usage: ");
  put_str(s, prog);
  put_str(s, " [infile] remotefile [zefdoc]\n");
}

void put_help(stream* s, const char* prog) {
  put_str(s, "Program performs zefwrap on a file.\nTo use type ");
  put_str(s, prog);
  put_str(s, " [infile] remotefile [zefdoc]\n"
             "When activated without first and third arguments uses standart input and output\n");
}

// Writes the four characters of the group at p to f.
void outdec(const unsigned char* p, char* f) {
  sixbit_group g = pack_group(p);
  f[0] = sixbit_to_char(g.c1);
  f[1] = sixbit_to_char(g.c2);
  f[2] = sixbit_to_char(g.c3);
  f[3] = sixbit_to_char(g.c4);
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
  unsigned char buf[80];
  for (;;) {
    if (encode_buffered_blocks(in, out)) continue;
    size_t n = read_bytes(in, buf, line_bytes);
    if (n == 0 && read_error(in)) return;
    buf[n] = buf[n + 1] = 0; // filler of a final partial group
    char* line = write_space(out, full_line_chars);
    char* f = line;
    *f++ = sixbit_to_char(unsigned(n));
    for (size_t i = 0; i < n; i += 3, f += 4)
      outdec(buf + i, f);
    *f++ = section_line_end[0];
    *f++ = section_line_end[1];
    write_commit(out, size_t(f - line));
    if (n == 0 || read_error(in)) return;
  }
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
    exit_program(0);
  }

  stream *in, *out;
  const char *in_name = "stdin", *out_name = "stdout", *name = argv[1];
  if (argc == 4) {
    in_name = argv[1];
    name = argv[2];
    out_name = argv[3];
    in = open_read(in_name, stream_raw);
    if (!in) {
      report_error(in_name, last_error());
      exit_program(1);
    }
    // Creating the output would truncate the input before it is read.
    if (same_file(in, out_name)) {
      stream* e = std_err();
      put_str(e, out_name);
      put_str(e, ": input and output are the same file\n");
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
  }

  put_str(out, header_start);
  put_octal(out, header_mode);
  put_str(out, " ");
  put_str(out, name);
  put_str(out, "\n");
  encode(in, out);

  int read_err = read_error(in);
  close_stream(in);
  if (read_err) {
    close_stream(out);
    report_error(in_name, read_err);
    exit_program(1);
  }
  put_str(out, "end\n");
  if (int err = close_stream(out)) {
    report_error(out_name, err);
    exit_program(4);
  }
  exit_program(0);
}
