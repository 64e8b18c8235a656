// zefpack: writes one file, or standard input, as an encoded text section.
//
//   zefpack remotefile                   standard input to standard output
//   zefpack infile remotefile zefdoc     infile to zefdoc
//
// Where the platform takes options, "-" as infile is standard input and as
// zefdoc standard output, and a first argument "--" ends the options
// (--help, --version); remotefile is always a name, whatever it looks like.
// The header line carries remotefile, the name the receiving side creates.
#include <cstddef>

#include "exit_status.h"
#include "help_switch.h"
#include "pack_steps.h"
#include "stream.h"
#include "zef.h"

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

// Writes one data line per block of 45 bytes of the rest of in, the last
// block shorter, then the zero-count line and the trailer. A read error
// stops it after the bytes read so far, before the zero-count line, so that
// the section stays visibly incomplete.
void encode(stream* in, stream* out) {
  zef_encoder e;
  zef_encoder_init(&e);
  for (;;) {
    size_t avail = 0;
    const unsigned char* src = read_view(in, &avail);
    if (avail == 0) break;
    read_skip(in, put_data(&e, src, avail, out));
  }
  put_end(&e, out, read_error(in) != 0);
}

// What --help adds to the help text.
void put_option_help(stream* s) {
  put_str(s, "\n\"-\" as infile is standard input, as zefdoc standard output; a first\n"
             "argument \"--\" ends the options (--help, --version), so that a remotefile\n"
             "may begin with \"-\".\n"
             "Exit status: 0 done; 1 the input cannot be opened or read; 2 wrong\n"
             "arguments or a remotefile that is refused; 4 the output cannot be made or\n"
             "written.\n");
}

// "-" names a standard stream where the platform takes options.
bool is_dash(const char* a) {
  return command_line_options && a[0] == '-' && a[1] == '\0';
}

void say(const char* a, const char* b) {
  stream* e = std_err();
  put_name(e, a);
  put_str(e, b);
}

// Ends the run before anything is opened when no decoder would create a
// file under the remote name as it is written: the library's rule for every
// encoder.
void refuse_remote_name(const char* name) {
  int why = remote_name_refusal(name, ZEF_PACK_MODE);
  if (why == ZEF_NAME_LONG)
    put_str(std_err(), "remotefile is too long\n");
  else if (why == ZEF_NAME_OUTSIDE || why == ZEF_NAME_TEMPORARY)
    report_error(name, refuse_name_for(why));
  else if (why)
    put_str(std_err(), "remotefile may not be empty or hold white space or control characters\n");
  else
    return;
  exit_program(status_usage);
}

} // namespace

int main(int argc, char** argv) {
  const char* prog = argv[0] ? argv[0] : "zefpack";
  // "--" ends the options: the arguments after it are data.
  bool options_ended = command_line_options && argc > 1 && __builtin_strcmp(argv[1], "--") == 0;
  if (options_ended) {
    --argc;
    ++argv;
  }
  if (argc != 2 && argc != 4) {
    put_usage(std_err(), prog);
    exit_program(status_usage);
  }
  if (!options_ended && is_help_switch(argv[1])) {
    stream* out = std_out(stream_console);
    put_help(out, prog);
    if (command_line_options && is_long_help(argv[1])) put_option_help(out);
    exit_checking_stdout(status_ok);
  }
  if (!options_ended && is_version_switch(argv[1])) {
    put_str(std_out(stream_console), "zefpack " ZEF_VERSION "\n");
    exit_checking_stdout(status_ok);
  }

  stream *in, *out;
  const char *in_name = "stdin", *out_name = "stdout", *name = argv[argc == 4 ? 2 : 1];
  refuse_remote_name(name);
  bool from_stdin = argc == 2 || is_dash(argv[1]);
  bool to_stdout = argc == 2 || is_dash(argv[3]);
  if (from_stdin) {
    in = std_in(stream_raw);
  } else {
    in_name = argv[1];
    in = open_read(in_name, stream_raw);
    if (!in) {
      report_error(in_name, last_error());
      exit_program(status_input_error);
    }
  }
  if (to_stdout) {
    out = std_out(stream_raw);
    // Appending the section to the file being read would feed it back
    // into the input without end.
    if (same_regular_file(in, out)) {
      report_error(out_name, refuse_same_file);
      exit_program(status_output_error);
    }
  } else {
    out_name = argv[3];
    // Creating the output would truncate the input before it is read.
    if (same_file(in, out_name)) {
      report_error(out_name, refuse_same_file);
      close_stream(in);
      exit_program(status_output_error);
    }
    // Written beside zefdoc and put in its place when the section is
    // complete: a failure or an interruption leaves the old zefdoc as it was.
    out = create_replacing(out_name, stream_raw);
    if (!out) {
      report_error(out_name, last_error());
      close_stream(in);
      exit_program(status_output_error);
    }
  }
  // A person who typed the name of a file alone would otherwise wait in
  // silence for input they did not mean to give.
  if (from_stdin && is_terminal(in)) {
    say("Reading standard input; end it with ", end_of_input_keys);
    put_str(std_err(), "\n");
  }
  // Once the output has failed, reading on would only waste time.
  exit_on_write_error(out, out_name, status_output_error);

  put_header(out, name, ZEF_PACK_MODE);
  // The header goes out before any input is read: an output that takes
  // nothing (a closed or full standard output) ends the run at once.
  flush_stream(out);
  encode(in, out);

  int read_err = read_error(in);
  close_stream(in);
  if (read_err) {
    // An incomplete section does not replace zefdoc; standard output and a
    // device keep what went out.
    discard_stream(out);
    report_error(in_name, read_err);
    exit_program(status_input_error);
  }
  if (int err = close_stream(out)) {
    report_error(out_name, err);
    exit_program(status_output_error);
  }
  exit_program(status_ok);
}
