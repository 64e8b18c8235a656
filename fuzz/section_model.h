// A plain model of what the decoder does with one input, written from the
// rules rather than from the code: text rules, the header search with the C
// library's formatted scan, the names refused (POSIX rules), data lines with
// blank restoration, the trailer check, and the line lengths the decoder
// reads at once.
#pragma once

#include <string>

struct model_result {
  std::string name; // the file created, empty when none
  std::string data; // what was written to it
  std::string out;  // standard output
  std::string err;  // standard error
  bool made = true; // false when the file the header names was not made
};

// input: the raw bytes; input_name: the name it was opened under.
model_result model_unpack(const std::string& input, const std::string& input_name);
