// zefpack run as a process: exact bytes on standard output and standard
// error, exit statuses and the files left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "reference_section.h"
#include "run_program.h"

namespace {

const std::string prog = ZEFPACK;
const std::string usage = "Usage: " + prog + " [infile] remotefile [zefdoc]\n";
const std::string help = "Program performs zefwrap on a file.\nTo use type " + prog +
                         " [infile] remotefile [zefdoc]\n"
                         "When activated without first and third arguments uses standart "
                         "input and output\n";

TEST(Zefpack, EncodesKnownInputsExactly) {
  struct {
    std::string data, text;
  } cases[] = {
      {"", "begin 755 X\r\n`\r\nend\r\n"},
      {"abc", "begin 755 X\r\n#86)C\r\n`\r\nend\r\n"},
      {std::string(3, '\0'), "begin 755 X\r\n#````\r\n`\r\nend\r\n"},
      {"\xff\xfe\xfd", "begin 755 X\r\n#__[]\r\n`\r\nend\r\n"},
      {"a", "begin 755 X\r\n!80``\r\n`\r\nend\r\n"},
      {"ab", "begin 755 X\r\n\"86(`\r\n`\r\nend\r\n"},
  };
  for (auto& k : cases) {
    run_result r = run_program(prog, {"X"}, {.stdin_data = k.data});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, k.text);
    EXPECT_EQ(r.err, "");
  }
}

TEST(Zefpack, CutsLinesAtFortyFiveBytes) {
  // Sizes at the block edge, around the stream buffer (128 KiB), and large.
  for (size_t n : {44, 45, 46, 89, 90, 91, 131071, 131072, 131073, 1000003}) {
    std::string data = random_bytes(n, unsigned(n));
    run_result r = run_program(prog, {"f.bin"}, {.stdin_data = data});
    EXPECT_EQ(r.status, 0) << n;
    EXPECT_EQ(r.out, reference_section("f.bin", data)) << n;
  }
  run_result r = run_program(prog, {"f"}, {.stdin_data = std::string(90, 'x')});
  EXPECT_EQ(r.out.substr(0, 14), "begin 755 f\r\nM");
  EXPECT_EQ(r.out.size(), 13 + 2 * 63 + 3 + 5u);
}

TEST(Zefpack, CarriesLineEndsAndCtrlZByteForByte) {
  std::string data = "a\r\nb\nc\rd\x1a"
                     "e\x1a\r\n";
  run_result piped = run_program(prog, {"t"}, {.stdin_data = data});
  EXPECT_EQ(piped.out, reference_section("t", data));
  temp_dir d;
  write_file(d / "in", data);
  EXPECT_EQ(run_program(prog, {d / "in", "t", d / "out"}).status, 0);
  EXPECT_EQ(read_file(d / "out"), piped.out);
}

TEST(Zefpack, ThreeArgumentsRecordTheSecondAsName) {
  temp_dir d;
  std::string data = random_bytes(1000, 7);
  write_file(d / "in.bin", data);
  write_file(d / "out.zef", "old contents that must go");
  run_result r = run_program(prog, {"in.bin", "remote.name", "out.zef"}, {.cwd = d.path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(d / "out.zef"), reference_section("remote.name", data));
}

TEST(Zefpack, CommandLineErrorsAndHelp) {
  struct {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {{}, 2, "", usage},
      {{"a", "b"}, 2, "", usage},
      {{"-h", "b"}, 2, "", usage},
      {{"a", "b", "c", "d"}, 2, "", usage},
      {{"-?"}, 0, help, ""},
      {{"-h"}, 0, help, ""},
      {{"/?"}, 0, help, ""},
      {{"/h"}, 0, help, ""},
      {{"-h", "nonexistent-in", "nonexistent-out"}, 0, help, ""},
      {{"-H"}, 0, "begin 755 -H\r\n`\r\nend\r\n", ""},
      {{"/H"}, 2, "", "/H: Name leads outside the current directory\n"},
      {{"-help"}, 0, "begin 755 -help\r\n`\r\nend\r\n", ""},
      {{"--help"}, 0, help, ""},
      {{"--help", "nonexistent-in", "nonexistent-out"}, 0, help, ""},
      {{"--help", "b"}, 2, "", usage},
      {{"--version"}, 0, "zefpack " ZEF_VERSION "\n", ""},
      {{"--version", "nonexistent-in", "nonexistent-out"}, 0, "zefpack " ZEF_VERSION "\n", ""},
      {{"--Help"}, 0, "begin 755 --Help\r\n`\r\nend\r\n", ""},
  };
  for (auto& k : cases) {
    temp_dir d;
    run_result r = run_program(prog, k.args, {.cwd = d.path});
    std::string what = k.args.empty() ? "(none)" : k.args[0];
    EXPECT_EQ(r.status, k.status) << what;
    // --help adds "-" and the exit statuses to the help text.
    if (what == "--help" && k.status == 0) {
      EXPECT_EQ(r.out.substr(0, help.size()), help);
      EXPECT_NE(r.out.find("\"-\" as infile is standard input"), std::string::npos);
      EXPECT_NE(r.out.find("Exit status: 0 "), std::string::npos);
    } else {
      EXPECT_EQ(r.out, k.out) << what;
    }
    EXPECT_EQ(r.err, k.err) << what;
    EXPECT_FALSE(file_exists(d / "nonexistent-out"));
  }
}

TEST(Zefpack, MessagesNameTheProgramAsCalled) {
  run_result r = run_program(prog, {}, {.argv0 = "zp"});
  EXPECT_EQ(r.err, "Usage: zp [infile] remotefile [zefdoc]\n");
}

TEST(Zefpack, InputThatCannotBeOpened) {
  temp_dir d;
  run_result r = run_program(prog, {"missing", "x", "out"}, {.cwd = d.path});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "missing: No such file or directory\n");
  EXPECT_FALSE(file_exists(d / "out"));
}

TEST(Zefpack, OutputThatCannotBeCreated) {
  temp_dir d;
  write_file(d / "in", "data");
  run_result r = run_program(prog, {"in", "x", "no/such/dir/out"}, {.cwd = d.path});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "no/such/dir/out: No such file or directory\n");
}

TEST(Zefpack, ReadErrorLeavesTheSectionVisiblyIncomplete) {
  temp_dir d;
  run_result r = run_program(prog, {"x"}, {.stdin_path = d.path});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "begin 755 x\r\n");
  EXPECT_EQ(r.err, "stdin: Is a directory\n");
}

// Ends the program if it is still running after the given time, so that a
// program that never stops fails the test instead of hanging it.
run_result finish_within(running_program* p, std::chrono::seconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  siginfo_t info{};
  while (std::chrono::steady_clock::now() < end) {
    info.si_pid = 0;
    if (waitid(P_PID, id_t(program_pid(p)), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid != 0)
      return finish_program(p);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(program_pid(p), SIGKILL);
  finish_program(p);
  ADD_FAILURE() << "still running after " << limit.count() << " s";
  return {};
}

TEST(Zefpack, StopsReadingAtTheFirstWriteError) {
  run_result r = finish_within(
      start_program(prog, {"x"}, {.stdin_path = "/dev/zero", .stdout_path = "/dev/full"}),
      std::chrono::seconds(20));
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "stdout: No space left on device\n");

  // A finite input is not read to its end either: the descriptor's offset,
  // shared with the program, shows how far it got.
  temp_dir d;
  write_file(d / "big", std::string(20 << 20, 'z'));
  for (bool named : {false, true}) {
    int fd = open((d / "big").c_str(), O_RDONLY);
    r = named ? run_program(prog, {"/dev/stdin", "x", "/dev/full"}, {.stdin_fd = fd})
              : run_program(prog, {"x"}, {.stdout_path = "/dev/full", .stdin_fd = fd});
    EXPECT_EQ(r.status, 4) << named;
    EXPECT_LT(lseek(fd, 0, SEEK_CUR), 1 << 20) << named;
    close(fd);
  }
}

TEST(Zefpack, RefusesAppendingToItsOwnInput) {
  temp_dir d;
  std::string data = random_bytes(300000, 4); // more than a stream buffer
  write_file(d / "f", data);
  int in = open((d / "f").c_str(), O_RDONLY);
  int out = open((d / "f").c_str(), O_WRONLY | O_APPEND);
  // A program that appends without end is stopped by the file size limit
  // it inherits, long before the disk fills.
  struct rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  struct rlimit limit = {64 << 20, old_limit.rlim_max};
  setrlimit(RLIMIT_FSIZE, &limit);
  running_program* p = start_program(prog, {"x"}, {.stdin_fd = in, .stdout_fd = out});
  setrlimit(RLIMIT_FSIZE, &old_limit);
  run_result r = finish_within(p, std::chrono::seconds(20));
  close(in);
  close(out);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "stdout: input and output are the same file\n");
  EXPECT_EQ(read_file(d / "f"), data);

  // One device on both sides feeds nothing back, and a device is no file
  // that could be truncated.
  r = run_program(prog, {"x"}, {.stdin_path = "/dev/null", .stdout_path = "/dev/null"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  r = run_program(prog, {"/dev/null", "x", "/dev/null"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

// A closed standard descriptor must not be handed to a file: the section
// and the messages stay where they belong.
TEST(Zefpack, ClosedStandardDescriptors) {
  run_result r = run_program(prog, {"x"}, {.closed_std = 1});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "begin 755 x\r\n`\r\nend\r\n");
  EXPECT_EQ(r.err, "");

  // Standard output closed: the section has nowhere to go. That is said
  // before any input is read (the descriptor's offset shows it).
  temp_dir d;
  write_file(d / "in", "abc");
  int fd = open((d / "in").c_str(), O_RDONLY);
  r = run_program(prog, {"x"}, {.stdin_fd = fd, .closed_std = 2});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "stdout: Bad file descriptor\n");
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
  close(fd);

  // With a zefdoc, standard output is not needed.
  r = run_program(prog, {"in", "x", "out"}, {.cwd = d.path, .closed_std = 2});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(d / "out"), reference_section("x", "abc"));
}

TEST(Zefpack, RefusedRemoteNamesWriteNothing) {
  for (std::string name : {"", "my file", "a\nbegin 644 b", "tab\there", "cr\r", "del\x7f"}) {
    run_result r = run_program(prog, {name}, {.stdin_data = "abc"});
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.err, "remotefile may not be empty or hold white space or control characters\n")
        << name;
  }
  // Names outside ASCII are the user's to choose.
  EXPECT_EQ(run_program(prog, {"caf\xc3\xa9"}).status, 0);
}

TEST(Zefpack, TerminalInputGetsAHint) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
    GTEST_SKIP() << "no pseudo-terminal";
  running_program* p = start_program(prog, {"t"}, {.stdin_fd = slave});
  close(slave);
  std::string typed = "abc\n\x04"; // a line, then the end of input
  EXPECT_EQ(write(master, typed.data(), typed.size()), ssize_t(typed.size()));
  run_result r = finish_within(p, std::chrono::seconds(20));
  close(master);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Reading standard input; end it with Ctrl-D\n");
  EXPECT_EQ(r.out, reference_section("t", "abc\n"));
}

TEST(Zefpack, WriteErrorIsNotSuccess) {
  for (std::string arg : {"x", "--help", "--version"}) {
    run_result r = run_program(prog, {arg}, {.stdin_data = "abc", .stdout_path = "/dev/full"});
    EXPECT_EQ(r.status, 4) << arg;
    EXPECT_EQ(r.err, "stdout: No space left on device\n") << arg;
  }

  temp_dir d;
  write_file(d / "in", random_bytes(300000, 3));
  run_result r = run_program(prog, {"in", "x", "/dev/full"}, {.cwd = d.path});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "/dev/full: No space left on device\n");

  // A file-size limit (ulimit -f) is a write error like any other, not a
  // signal that kills the program; no zefdoc is left half written.
  r = run_program(prog, {"in", "x", "out"}, {.cwd = d.path, .file_size_limit = 1000});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "out: File too large\n");
  EXPECT_FALSE(file_exists(d / "out"));
}

TEST(Zefpack, NeverTruncatesItsOwnInput) {
  temp_dir d;
  std::string data = random_bytes(5000, 11);
  write_file(d / "f", data);
  symlink("f", (d / "link").c_str());
  for (std::string out : {std::string("f"), std::string("./f"), std::string("link"), d / "f"}) {
    run_result r = run_program(prog, {"f", "x", out}, {.cwd = d.path});
    EXPECT_EQ(r.status, 4) << out;
    EXPECT_EQ(r.err, out + ": input and output are the same file\n");
    EXPECT_EQ(read_file(d / "f"), data) << out;
  }
}

// Failures met on opening, each with its exact message and status, in a
// directory whose every file is compared before and after: a failed run
// creates, truncates or changes nothing.
struct fault_case {
  std::vector<std::string> args;
  int status;
  std::string err;
};

void expect_nothing_touched(const std::vector<fault_case>& cases, bool unprivileged) {
  temp_dir d;
  chmod(d.path.c_str(), 0755);
  write_file(d / "in", random_bytes(500, 5));
  mkdir((d / "sub").c_str(), 0755);
  link((d / "in").c_str(), (d / "hard").c_str());
  mkdir((d / "ro").c_str(), 0555);
  write_file(d / "locked.zef", "an earlier section");
  chmod((d / "locked.zef").c_str(), 0444);
  write_file(d / "secret", "not for everyone");
  chmod((d / "secret").c_str(), 0200);
  auto before = snapshot(d.path);
  for (auto& k : cases) {
    run_result r = run_program(prog, k.args, {.cwd = d.path, .as_nobody = unprivileged});
    EXPECT_EQ(r.status, k.status) << k.args[2];
    EXPECT_EQ(r.out, "") << k.args[2];
    EXPECT_EQ(r.err, k.err) << k.args[2];
    EXPECT_EQ(snapshot(d.path), before) << k.args[2];
  }
}

TEST(Zefpack, FailuresTouchNoOtherFile) {
  expect_nothing_touched(
      {{{"in", "x", "sub"}, 4, "sub: Is a directory\n"},
       {{"sub", "x", "out.zef"}, 1, "sub: Is a directory\n"},
       {{"sub", "x", "hard"}, 1, "sub: Is a directory\n"},
       {{"in", "", "out.zef"},
        2,
        "remotefile may not be empty or hold white space or control characters\n"},
       {{"in", "my file", "hard"},
        2,
        "remotefile may not be empty or hold white space or control characters\n"},
       {{"in", "x", "hard"}, 4, "hard: input and output are the same file\n"},
       {{"in", "x", "no/dir/out"}, 4, "no/dir/out: No such file or directory\n"}},
      false);
}

TEST(Zefpack, PermissionFailuresAsUnprivilegedUser) {
  if (std::string why = why_not_as_nobody(prog); !why.empty()) GTEST_SKIP() << why;
  expect_nothing_touched({{{"in", "x", "ro/out"}, 4, "ro/out: Permission denied\n"},
                          {{"in", "x", "locked.zef"}, 4, "locked.zef: Permission denied\n"},
                          {{"secret", "x", "out"}, 1, "secret: Permission denied\n"}},
                         true);
}

} // namespace
