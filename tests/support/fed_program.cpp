#include "fed_program.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <unistd.h>

fed_program start_fed(const std::string& exe, const std::vector<std::string>& args,
                      run_options opt) {
  int fd[2];
  if (pipe2(fd, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  opt.stdin_fd = fd[0];
  running_program* p = start_program(exe, args, opt);
  close(fd[0]);
  return {p, fd[1]};
}

void feed(const fed_program& f, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    ssize_t n = write(f.feed, bytes.data() + at, bytes.size() - at);
    if (n <= 0) throw std::runtime_error("feeding the program failed");
    at += size_t(n);
  }
}

run_result finish_fed(fed_program& f) {
  if (f.feed >= 0) close(f.feed);
  f.feed = -1;
  return finish_program(f.p);
}

std::vector<std::string> names_starting_with(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) found.push_back(name);
  }
  return found;
}

bool wait_for_names(const std::string& dir, const std::string& prefix, size_t count) {
  for (int tries = 0; tries < 1000; ++tries) {
    if (names_starting_with(dir, prefix).size() == count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

section_parts split_section(const std::string& section) {
  size_t head = section.find('\n') + 1;
  size_t tail = section.rfind("`\r\nend");
  return {section.substr(0, head), section.substr(head, tail - head), section.substr(tail)};
}
