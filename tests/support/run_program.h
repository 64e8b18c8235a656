// Runs a built program as a separate process and collects what it did.
#pragma once

#include <string>
#include <vector>

struct run_result {
  int status = -1; // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

struct run_options {
  std::string cwd;         // working directory; empty: the test's own
  std::string stdin_data;  // fed to standard input
  std::string stdin_path;  // or: standard input opened from this path
  std::string stdout_path; // standard output to this path instead of captured
  std::string argv0;       // zeroth argument; empty: the program path
};

run_result run_program(const std::string& exe, const std::vector<std::string>& args,
                       const run_options& opt = {});

// A fresh directory, removed with everything in it at the end of the test.
struct temp_dir {
  std::string path;
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
// Deterministic pseudo-random bytes.
std::string random_bytes(size_t n, unsigned seed);
