/*
 * Lets a test drive a program through a pipe on its standard input and act partway through that
 * input. start_fed hands the pipe's read end to start_program and keeps the write end, feed writes
 * to it, and finish_fed closes it and reaps the program, which must happen once per start. The two
 * scenarios cut a reference section into head, data and tail so that they can stop feeding at a
 * chosen point. They poll the directory for temporary names by prefix and then compare what is
 * left.
 */
#include "fed_program.h"

#include "reference_section.h"
#include "run_program.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

fed_program start_fed(const std::string& exe, const std::vector<std::string>& args,
                      run_options opt) {
  // A program that ends before its input does makes feed fail, not the
  // test end on SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  int fd[2];
  // Both ends close on exec; the read end reaches the program only through the child's dup2 onto
  // descriptor 0, which clears the flag. So neither this program nor a later one started beside it
  // holds the write end, and each sees end of input when finish_fed closes it.
  if (pipe2(fd, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  opt.stdin_fd = fd[0];
  running_program* p = start_program(exe, args, opt);
  // With the parent's read end closed, a write after the program has gone fails with EPIPE instead
  // of blocking.
  close(fd[0]);
  return {p, fd[1]};
}

void feed(const fed_program& f, const std::string& bytes) {
  // A pipe write may take fewer bytes than asked, so the loop resumes at the offset reached.
  for (size_t at = 0; at < bytes.size();) {
    ssize_t n = write(f.feed, bytes.data() + at, bytes.size() - at);
    if (n <= 0) throw std::runtime_error("feeding the program failed");
    at += size_t(n);
  }
}

run_result finish_fed(fed_program& f) {
  // Closing sends end of input; -1 keeps a second call from closing the descriptor again.
  if (f.feed >= 0) close(f.feed);
  f.feed = -1;
  return finish_program(f.p);
}

std::vector<std::string> names_starting_with(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    // rfind at position 0 is a starts-with test; an empty prefix matches every name.
    if (name.rfind(prefix, 0) == 0) found.push_back(name);
  }
  return found;
}

bool wait_for_names(const std::string& dir, const std::string& prefix, size_t count) {
  // 3000 tries of 10 ms each is the 30 seconds; the count must match exactly, not merely be
  // reached.
  for (int tries = 0; tries < 3000; ++tries) {
    if (names_starting_with(dir, prefix).size() == count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// head runs through the first newline; tail starts at the zero-count line, e.g. "begin 755
// f.bin\r\nM...\r\n`\r\nend\r\n" gives head "begin 755 f.bin\r\n" and tail "`\r\nend\r\n".
section_parts split_section(const std::string& section) {
  size_t head = section.find('\n') + 1;
  size_t tail = section.rfind("`\r\nend");
  return {section.substr(0, head), section.substr(head, tail - head), section.substr(tail)};
}

bool wait_for_end(const fed_program& f) {
  for (int tries = 0; tries < 1000; ++tries) {
    siginfo_t info{};
    // WNOWAIT leaves the child unreaped so finish_fed's wait4 still gets its status; with WNOHANG
    // a running child leaves si_pid at 0, hence the zeroed info.
    if (waitid(P_PID, id_t(program_pid(f.p)), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid != 0)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

killed_run kill_in_section(const std::function<fed_program()>& start, const std::string& dir,
                           const std::string& temp_prefix, int sig) {
  const std::string old = "the file as it was";
  write_file(dir + "/f.bin", old);
  section_parts s = split_section(reference_section("f.bin", random_bytes(200000, 5)));
  fed_program dec = start();
  // The last 100 characters of data are held back, so the decoder is inside the section when the
  // signal comes.
  feed(dec, s.head + s.data.substr(0, s.data.size() - 100));
  killed_run k{};
  k.started = wait_for_names(dir, temp_prefix, 1);
  // The signal is sent even when no temporary file appeared; started reports that.
  kill(program_pid(dec.p), sig);
  k.ended = wait_for_end(dec);
  k.r = finish_fed(dec);
  k.old_kept = read_file(dir + "/f.bin") == old;
  k.temps = names_starting_with(dir, temp_prefix).size();
  // The 1 is f.bin itself; others counts every remaining entry below dir.
  k.others = snapshot(dir).size() - 1 - k.temps;
  return k;
}

two_runs decode_one_name_twice(const std::function<fed_program()>& start, const std::string& dir,
                               const std::string& temp_prefix) {
  const std::string name = "same.bin";
  write_file(dir + "/" + name, "old");
  std::string data[2] = {random_bytes(600000, 1), random_bytes(600000, 2)};
  section_parts s[2] = {split_section(reference_section(name, data[0])),
                        split_section(reference_section(name, data[1]))};
  fed_program dec[2] = {start(), start()};
  // Only the headers first, so both decoders can create their temporary files before any data
  // arrives.
  for (int k = 0; k < 2; ++k)
    feed(dec[k], s[k].head);
  two_runs t{};
  t.together = wait_for_names(dir, temp_prefix, 2);
  constexpr size_t piece = 64 * 1024;
  try {
    // Both sections encode 600000 bytes under one name, so their data has the same length and s[0]
    // bounds both; about 840000 characters give 13 interleaved pieces each.
    for (size_t at = 0; at < s[0].data.size(); at += piece)
      for (int k = 0; k < 2; ++k)
        feed(dec[k], s[k].data.substr(at, piece));
    for (int k = 0; k < 2; ++k)
      feed(dec[k], s[k].tail);
  } catch (const std::runtime_error&) {
    t.fault += "a run ended before its input; ";
  }
  for (int k = 0; k < 2; ++k) {
    run_result r = finish_fed(dec[k]);
    if (r.status != 0 || !r.err.empty())
      t.fault += "run " + std::to_string(k) + ": status " + std::to_string(r.status) + ", " +
                 r.out + r.err + "; ";
  }
  std::string got = read_file(dir + "/" + name);
  if (got != data[0] && got != data[1])
    t.fault += "a mixture of " + std::to_string(got.size()) + " bytes; ";
  if (snapshot(dir).size() != 1) t.fault += "more files than the name";
  return t;
}
