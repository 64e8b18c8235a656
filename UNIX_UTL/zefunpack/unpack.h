// Decoding one input: find the first section (or, with --all, every one),
// create the file its header names, write the decoded bytes, check the
// trailer.
#pragma once

#include "stream.h"

// What zefunpack's long options ask of each input. Where the command line
// takes no options (platform_config.h), every one stays off and the code
// behind them goes.
struct unpack_options {
  bool list;      // say what each section would make, and make nothing
  bool to_stdout; // the decoded bytes to standard output, messages to standard error
  bool all;       // every section of the input, not only the first
  bool strict;    // a missing, short or unended section makes the status 3
};
inline constinit unpack_options run_options{};

// True when the option that m picks is on.
inline bool option(bool unpack_options::*m) {
  return command_line_options && run_options.*m;
}

// The stream for the messages that go to standard output: standard error
// where standard output carries the decoded bytes.
inline stream* message_stream() {
  return option(&unpack_options::to_stdout) ? std_err() : std_out(stream_console);
}

// Reports every problem itself. Returns the exit status the input calls
// for: status_output_error when a decoded file was not made (its name
// refused or too long, the input itself, creating it failed) or writing it
// failed, status_incomplete for an incomplete input under --strict, else
// status_ok.
int unpack_input(stream* in);
