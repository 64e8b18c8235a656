// A program whose standard input is a pipe that the test writes to while it
// runs, so that a test can act at a chosen point of its input: kill it,
// start another beside it, watch the files it makes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "run_program.h"

struct fed_program {
  running_program* p;
  int feed; // the pipe's writing end; -1 once closed
};

// opt.stdin_fd is set here.
fed_program start_fed(const std::string& exe, const std::vector<std::string>& args,
                      run_options opt = {});
void feed(const fed_program& f, const std::string& bytes);
// Closes the pipe and waits for the program.
run_result finish_fed(fed_program& f);
// Waits up to 10 seconds for the program to end, its input still open, and
// leaves it to be reaped by finish_fed; false when it has not ended.
bool wait_for_end(const fed_program& f);

// The names in dir that start with prefix.
std::vector<std::string> names_starting_with(const std::string& dir, const std::string& prefix);
// Waits until dir holds count such names; false after 30 seconds (a program under an emulator
// may take seconds to start on a busy machine).
bool wait_for_names(const std::string& dir, const std::string& prefix, size_t count);

// A section cut into its header line, its data lines, and the zero-count
// line with the trailer.
struct section_parts {
  std::string head, data, tail;
};
section_parts split_section(const std::string& section);

// A decoder from start, run in dir over an old "f.bin", is given the
// header and every data line but the last of a section of that name (so
// that it is inside the section, part of it written) and killed with sig
// once its temporary file (a name starting with temp_prefix) is there. The
// input stays open until the program has ended (up to 10 seconds: a
// handler may run on a thread of its own). What was left: whether the old
// file is there byte for byte, the temporary files, and any other files.
struct killed_run {
  bool started, ended;
  run_result r;
  bool old_kept;
  size_t temps, others;
};
killed_run kill_in_section(const std::function<fed_program()>& start, const std::string& dir,
                           const std::string& temp_prefix, int sig);

// Two decoders from start, run in dir, write "same.bin" at once (over an
// old file), their data lines interleaved in large pieces. together: both
// had their temporary files (names starting with temp_prefix) at once;
// fault: "" when both ended with status 0 and nothing on standard error,
// leaving nothing in dir but the name, which holds one whole version; else
// what was wrong.
struct two_runs {
  bool together;
  std::string fault;
};
two_runs decode_one_name_twice(const std::function<fed_program()>& start, const std::string& dir,
                               const std::string& temp_prefix);
