// Runs a built program as a separate process and collects what it did.
#pragma once

#include <map>
#include <string>
#include <vector>

struct run_result {
  int status = -1; // exit status, or 128 + signal number
  std::string out;
  std::string err;
  long peak_rss_kib = 0; // the process's peak resident memory
};

struct run_options {
  std::string cwd;           // working directory; empty: the test's own
  std::string stdin_data;    // fed to standard input
  std::string stdin_path;    // or: standard input opened from this path
  std::string stdout_path;   // standard output to this path instead of captured
  std::string stderr_path;   // standard error to this path (read back as err all the same)
  std::string argv0;         // zeroth argument; empty: the program path
  int stdin_fd = -1;         // or: standard input from this descriptor (the caller's)
  int stdout_fd = -1;        // or: standard output to this descriptor (the caller's)
  bool as_nobody = false;    // run as the unprivileged user nobody
  long file_size_limit = -1; // bytes any file may grow to (RLIMIT_FSIZE, SIGXFSZ left to
                             // kill the program as a shell's ulimit -f does); -1: no limit
  unsigned closed_std = 0;   // standard descriptors left closed: bit k for descriptor k
};

// Runs the program and waits for it. A sanitizer report from the program
// (exit status 86, set through the sanitizer options) throws, so that no
// test can take it for an ordinary failure status.
run_result run_program(const std::string& exe, const std::vector<std::string>& args,
                       const run_options& opt = {});

// The same in two steps, for tests that act while the program runs.
struct running_program;
running_program* start_program(const std::string& exe, const std::vector<std::string>& args,
                               const run_options& opt = {});
int program_pid(const running_program* p);
run_result finish_program(running_program* p);

// Empty when the tests can run programs as nobody; otherwise the reason why
// not (not root, or the program not reachable for nobody).
std::string why_not_as_nobody(const std::string& exe);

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
// Every file and directory below dir, by relative path: a file's content,
// "<dir>" for a directory, "<link to TARGET>" for a symbolic link (never
// followed), "<special>" for a FIFO, socket or device (never opened). Lets a
// test show that nothing else was touched.
std::map<std::string, std::string> snapshot(const std::string& dir);
// Deterministic pseudo-random bytes.
std::string random_bytes(size_t n, unsigned seed);
