// A program whose standard input is a pipe that the test writes to while it
// runs, so that a test can act at a chosen point of its input: kill it,
// start another beside it, watch the files it makes.
#pragma once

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

// The names in dir that start with prefix.
std::vector<std::string> names_starting_with(const std::string& dir, const std::string& prefix);
// Waits until dir holds count such names; false after 10 seconds.
bool wait_for_names(const std::string& dir, const std::string& prefix, size_t count);

// A section cut into its header line, its data lines, and the zero-count
// line with the trailer.
struct section_parts {
  std::string head, data, tail;
};
section_parts split_section(const std::string& section);
