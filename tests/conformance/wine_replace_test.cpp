// The Windows programs under wine, in the faults that a row of the
// conformance table cannot stage: a file-size limit, a full disk, a killed
// run, two runs at once, a temporary file swapped during the run, names that
// the system resolves to another file, a read-only file written as root.
// The POSIX build's own are tests/e2e/zefunpack_replace_test.cpp.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "fed_program.h"
#include "reference_section.h"
#include "run_program.h"
#include "wine_session.h"

namespace {

const std::string temp_prefix = ".zefunpack-";
const std::string old = "the file as it was";

// The wine server deletes a file marked for deletion once it has seen the
// program that held it end, which may come a moment after the end itself:
// true when the temporary files are gone within the waiting time.
bool temp_files_go(const std::string& dir) {
  return wait_for_names(dir, temp_prefix, 0);
}

fed_program start_decoder(const std::string& dir) {
  return start_fed("/usr/bin/env", wine_command("zefunpack", {}), {.cwd = dir});
}

class WineReplace : public ::testing::Test {
protected:
  static void SetUpTestSuite() { why_not_ = start_wine_server(); }
  static void TearDownTestSuite() { stop_wine_server(); }
  void SetUp() override {
    if (!why_not_.empty()) GTEST_FAIL() << why_not_;
  }
  static std::string why_not_;
};

std::string WineReplace::why_not_;

// Wine does not turn a file-size limit into a write error: the signal ends
// the program as kill -9 would. The file at the name is the old one all the
// same, and the temporary file goes with the program.
TEST_F(WineReplace, FileSizeLimitLeavesTheOldFile) {
  temp_dir d;
  write_file(d / "big.zef", reference_section("big.bin", random_bytes(400000, 7)));
  write_file(d / "big.bin", old);
  run_result r = run_program("/usr/bin/env", wine_command("zefunpack", {"big.zef"}),
                             {.cwd = d.path, .file_size_limit = 100 * 1024});
  EXPECT_EQ(r.status, 128 + SIGXFSZ);
  EXPECT_EQ(read_file(d / "big.bin"), old);
  EXPECT_TRUE(temp_files_go(d.path));
}

// zefpack replaces its zefdoc the same way: killed by the limit half way,
// it leaves the old zefdoc and no temporary file.
TEST_F(WineReplace, FileSizeLimitLeavesTheOldZefdoc) {
  temp_dir d;
  write_file(d / "big.bin", random_bytes(400000, 7));
  write_file(d / "out.zef", old);
  run_result r = run_program("/usr/bin/env", wine_command("zefpack", {"big.bin", "x", "out.zef"}),
                             {.cwd = d.path, .file_size_limit = 100 * 1024});
  EXPECT_EQ(r.status, 128 + SIGXFSZ);
  EXPECT_EQ(read_file(d / "out.zef"), old);
  EXPECT_TRUE(temp_files_go(d.path));
}

// Ctrl-C (wine delivers SIGINT as the console event, on a thread of its
// own) ends the program with the status 0xC000013A of a program that Ctrl-C
// ended, of which wine passes on the low byte; SIGTERM, SIGHUP and SIGKILL
// end it without an event, as ending it from the task manager would. In
// every case the old file stays and the temporary file is gone: the system
// deletes it with its last handle. (SIGPIPE ends no Windows program: wine
// ignores it.)
TEST_F(WineReplace, KilledRunLeavesTheOldFile) {
  struct {
    int sig, status;
  } cases[] = {
      {SIGINT, 0x3A}, {SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP}, {SIGKILL, 128 + SIGKILL}};
  for (auto& k : cases) {
    temp_dir d;
    killed_run run =
        kill_in_section([&] { return start_decoder(d.path); }, d.path, temp_prefix, k.sig);
    ASSERT_TRUE(run.started && run.ended) << strsignal(k.sig);
    EXPECT_EQ(run.r.status, k.status) << strsignal(k.sig);
    EXPECT_EQ(run.r.out, "") << strsignal(k.sig);
    EXPECT_TRUE(run.old_kept && run.others == 0)
        << strsignal(k.sig) << ": " << run.others << " other files";
    EXPECT_TRUE(temp_files_go(d.path)) << strsignal(k.sig);
  }
}

// zefpack, its input a pipe held open ("-"), killed half way: the old
// zefdoc stays and its temporary file goes, Ctrl-C included.
TEST_F(WineReplace, KilledZefpackLeavesTheOldZefdoc) {
  struct {
    int sig, status;
  } cases[] = {{SIGINT, 0x3A}, {SIGTERM, 128 + SIGTERM}, {SIGKILL, 128 + SIGKILL}};
  for (auto& k : cases) {
    temp_dir d;
    auto start = [&] {
      return start_fed("/usr/bin/env", wine_command("zefpack", {"-", "x", "f.bin"}),
                       {.cwd = d.path});
    };
    killed_run run = kill_in_section(start, d.path, temp_prefix, k.sig);
    ASSERT_TRUE(run.started && run.ended) << strsignal(k.sig);
    EXPECT_EQ(run.r.status, k.status) << strsignal(k.sig);
    EXPECT_TRUE(run.old_kept && run.others == 0)
        << strsignal(k.sig) << ": " << run.others << " other files";
    EXPECT_TRUE(temp_files_go(d.path)) << strsignal(k.sig);
  }
}

// True once a thread of the process pid waits in a read of the pipe whose
// writing end is fd: the program has started and reads its input. Waits up
// to 30 seconds.
bool reads_from(int pid, int fd) {
  struct stat pipe_st {};
  if (fstat(fd, &pipe_st) != 0) return false;
  const std::string pipe_name = "pipe:[" + std::to_string(pipe_st.st_ino) + "]";
  const std::string proc = "/proc/" + std::to_string(pid);
  for (int k = 0; k < 3000; ++k, usleep(10000)) {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(proc + "/task", ec)) {
      std::string call = read_file(task.path() / "syscall");
      if (call.rfind("0 0x", 0) != 0) continue; // not in read(2)
      std::string read_fd =
          std::to_string(std::stoul(call.substr(4, call.find(' ', 4) - 4), 0, 16));
      char target[64] = {};
      if (readlink((proc + "/fd/" + read_fd).c_str(), target, sizeof target - 1) > 0 &&
          target == pipe_name)
        return true;
    }
  }
  return false;
}

// Ctrl-C (SIGINT under wine) before any file is made ends either program
// with the status of a program that Ctrl-C ended, never with the 0 of a
// finished run: each is stopped while it waits for its standard input.
// (Wine itself ends a program on SIGQUIT with status 0: no Windows program
// sees that signal.)
TEST_F(WineReplace, ControlCBeforeTheFirstFile) {
  if (!file_exists("/proc/self/syscall")) GTEST_SKIP() << "no /proc/PID/syscall to wait on";
  struct {
    std::string program;
    std::vector<std::string> args;
  } cases[] = {{"zefunpack", {}}, {"zefpack", {"x"}}};
  for (const auto& c : cases) {
    temp_dir d;
    fed_program p = start_fed("/usr/bin/env", wine_command(c.program, c.args), {.cwd = d.path});
    feed(p, "begin");
    EXPECT_TRUE(reads_from(program_pid(p.p), p.feed)) << c.program << " did not read its input";
    kill(program_pid(p.p), SIGINT);
    EXPECT_TRUE(wait_for_end(p)) << c.program;
    run_result r = finish_fed(p);
    EXPECT_EQ(r.status, 0x3A) << c.program;
  }
}

// Two decoders write the same name at once, their data lines interleaved
// in large pieces; the name ends with one whole version, never a mixture.
TEST_F(WineReplace, ConcurrentRunsLeaveOneWholeVersion) {
  temp_dir d;
  two_runs t = decode_one_name_twice([&] { return start_decoder(d.path); }, d.path, temp_prefix);
  ASSERT_TRUE(t.together) << "the two decoders did not run at the same time: " << t.fault;
  EXPECT_EQ(t.fault, "");
}

// A full disk: a 64 KiB file system of its own, mounted in a private mount
// namespace, holds the old file. Wine's server opens the files, so it runs
// in that namespace too: the suite's server is stopped meanwhile.
TEST_F(WineReplace, FullDiskLeavesTheOldFile) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  temp_dir d;
  write_file(d / "big.zef", reference_section("big.bin", random_bytes(200000, 9)));
  mkdir((d / "disk").c_str(), 0755);
  stop_wine_server();
  std::vector<std::string> command = wine_env_args();
  std::string script = "mount -t tmpfs -o size=64k tmpfs disk || exit 99\n"
                       "cd disk && printf old > big.bin\n"
                       "wineserver -p </dev/null >/dev/null 2>&1\n"
                       "wine \"$0\" ../big.zef; echo \"status $?\"\n"
                       "wineserver -k; wineserver -w; ls -A; cat big.bin\n";
  for (std::string a : {"/usr/bin/unshare", "-m", "sh", "-c"})
    command.push_back(a);
  command.push_back(script);
  command.push_back(wine_program("zefunpack"));
  run_result r = run_program("/usr/bin/env", command, {.cwd = d.path});
  why_not_ = start_wine_server();
  if (r.status == 99 || r.status == 1) GTEST_SKIP() << "cannot mount here: " << r.err;
  EXPECT_EQ(r.out, "Working with ../big.zef\r\nstatus 4\nbig.bin\nold");
  EXPECT_EQ(r.err, "big.bin: Disk full.\r\n");
}

// A file that another program puts at the temporary name while the run
// writes (or the name emptied) is never put in place: the file at the name
// keeps its old bytes, the other program's file stays as it is, and the
// run says so.
TEST_F(WineReplace, SwappedTemporaryFileIsNotPutInPlace) {
  const std::string foreign = "another program's file";
  for (bool put_foreign : {true, false}) {
    temp_dir d;
    write_file(d / "f.bin", old);
    section_parts s = split_section(reference_section("f.bin", random_bytes(200000, 5)));
    fed_program dec = start_decoder(d.path);
    feed(dec, s.head + s.data.substr(0, s.data.size() / 2));
    ASSERT_TRUE(wait_for_names(d.path, temp_prefix, 1));
    std::string temp = d / names_starting_with(d.path, temp_prefix)[0];
    if (put_foreign) {
      write_file(d / "other", foreign);
      ASSERT_EQ(rename((d / "other").c_str(), temp.c_str()), 0);
    } else {
      ASSERT_EQ(unlink(temp.c_str()), 0);
    }
    feed(dec, s.data.substr(s.data.size() / 2) + s.tail);
    run_result r = finish_fed(dec);
    EXPECT_EQ(r.status, 4) << put_foreign;
    EXPECT_EQ(r.err, "f.bin: Temporary file replaced by another program\r\n") << put_foreign;
    EXPECT_EQ(read_file(d / "f.bin"), old) << put_foreign;
    std::map<std::string, std::string> left = snapshot(d.path);
    EXPECT_EQ(left.size(), put_foreign ? 2u : 1u) << put_foreign;
    if (put_foreign) {
      EXPECT_EQ(read_file(temp), foreign);
    }
  }
}

// Windows drops trailing dots and blanks of a name and resolves a short
// 8.3 alias to its entry: each refused name below would write the file
// longdatafile.bin, or into the directory of that name, and make no file of
// the name asked for. The file stays; its own long name, in any case, is
// taken. The same holds below a directory path longer than the 260
// characters of the plain calls, whose long form drops trailing dots on
// its own.
TEST_F(WineReplace, NamesOfAnotherFileAreRefused) {
  const std::string deep = std::string(200, 'd') + "/" + std::string(100, 'e');
  struct {
    bool dir;  // longdatafile.bin is a directory, else a file
    bool deep; // it lies below the long path deep
    std::string name;
    int status;
  } cases[] = {{false, false, "LONG~ZUA.BIN.", 4},      {false, false, "long~zua.bin..", 4},
               {false, false, "LONG~ZUA.BIN", 4},       {false, false, "longdatafile.bin.", 4},
               {false, false, "LONGDATAFILE.BIN", 0},   {false, false, "longdatafile.bin", 0},
               {true, false, "LONG~ZUA.BIN/x.bin", 4},  {true, false, "longdatafile.bin./x.bin", 4},
               {true, false, "long~zua.bin\\x.bin", 4}, {true, false, "LONGDATAFILE.BIN/x.bin", 0},
               {false, true, "longdatafile.bin.", 4},   {false, true, "LONG~ZUA.BIN", 4},
               {false, true, "longdatafile.bin", 0}};
  for (const auto& c : cases) {
    temp_dir d;
    std::string base = c.deep ? deep + "/" : "";
    std::string header = base + c.name;
    std::filesystem::create_directories(d / base + "longdatafile.bin");
    if (!c.dir) {
      rmdir((d / base + "longdatafile.bin").c_str());
      write_file(d / base + "longdatafile.bin", old);
    }
    write_file(d / "in.zef", reference_section(header, "new"));
    run_result r =
        run_program("/usr/bin/env", wine_command("zefunpack", {"in.zef"}), {.cwd = d.path});
    EXPECT_EQ(r.status, c.status) << header;
    EXPECT_EQ(r.err, c.status ? header + ": Name of another file\r\n" : "") << header;
    std::map<std::string, std::string> left = snapshot(d.path);
    std::string changed = base + (c.dir ? "longdatafile.bin/x.bin" : "longdatafile.bin");
    size_t files = (c.deep ? 4 : 2) + (c.dir && c.status == 0);
    EXPECT_EQ(left.size(), files) << header;
    if (c.status == 0) {
      EXPECT_EQ(left[changed], "new") << header;
    } else if (!c.dir) {
      EXPECT_EQ(left[changed], old) << header;
    }
  }
}

// The read-only attribute protects a file also where the open for writing
// succeeds (an administrator; wine run as root, which maps the attribute to
// permission bits that root passes): neither program writes it.
TEST_F(WineReplace, ReadOnlyFileIsRefused) {
  temp_dir d;
  write_file(d / "in.zef", reference_section("ro.bin", "new"));
  write_file(d / "ro.bin", old);
  write_file(d / "ro.zef", old);
  chmod((d / "ro.bin").c_str(), 0444);
  chmod((d / "ro.zef").c_str(), 0444);
  struct {
    std::string program;
    std::vector<std::string> args;
    std::string name;
  } cases[] = {{"zefunpack", {"in.zef"}, "ro.bin"},
               {"zefpack", {"in.zef", "x", "ro.zef"}, "ro.zef"}};
  for (const auto& c : cases) {
    run_result r = run_program("/usr/bin/env", wine_command(c.program, c.args), {.cwd = d.path});
    EXPECT_EQ(r.status, 4) << c.program;
    EXPECT_EQ(r.err, c.name + ": Access denied.\r\n") << c.program;
    EXPECT_EQ(read_file(d / c.name), old) << c.program;
  }
  EXPECT_EQ(snapshot(d.path).size(), 3u);
}

// The running program's own file is never replaced, in any spelling of its
// name: every later run would execute what the data brought.
TEST_F(WineReplace, RunningProgramIsNotReplaced) {
  for (std::string header : {"zefunpack.exe", "ZEFUNPACK.EXE"}) {
    temp_dir d;
    std::string own = read_file(wine_program("zefunpack"));
    write_file(d / "zefunpack.exe", own);
    write_file(d / "in.zef", reference_section(header, "not a program"));
    std::vector<std::string> command = wine_env_args();
    for (std::string a : {std::string("wine"), d / "zefunpack.exe", std::string("in.zef")})
      command.push_back(a);
    run_result r = run_program("/usr/bin/env", command, {.cwd = d.path});
    EXPECT_EQ(r.status, 4) << header;
    EXPECT_EQ(r.err, header + ": Name of the running program\r\n") << header;
    EXPECT_TRUE(read_file(d / "zefunpack.exe") == own) << header;
  }
}

// A program under wine on a terminal of its own, as a person types at a
// console: its output so far, and its exit status once it has ended.
struct console_run {
  pid_t pid = -1;
  int terminal = -1;
  std::string seen;
  bool hung_up = false;
};

// Reads what the program shows until it holds text (true), or until the
// program has ended and the terminal hung up, or 30 seconds have passed
// (false; c->hung_up says which).
bool wait_to_see(console_run* c, const std::string& text) {
  for (int k = 0; k < 300 && c->seen.find(text) == std::string::npos; ++k) {
    pollfd p{c->terminal, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(c->terminal, buf, sizeof buf);
    if (n <= 0) {
      c->hung_up = true;
      return false;
    }
    c->seen.append(buf, size_t(n));
  }
  return c->seen.find(text) != std::string::npos;
}

// True once wine's console has taken the terminal (it reads keys one at a
// time): typed text then reaches the program as typed. Waits up to 30 s.
bool console_ready(const console_run& c) {
  for (int k = 0; k < 3000; ++k, usleep(10000)) {
    termios t{};
    if (tcgetattr(c.terminal, &t) == 0 && !(t.c_lflag & ICANON)) return true;
  }
  return false;
}

// A section typed at a console, its header name in UTF-8, makes the file of
// that very name: the console's input is read as the characters typed, not
// as bytes of its code page.
TEST_F(WineReplace, SectionTypedAtAConsole) {
  temp_dir d;
  std::vector<std::string> command = wine_command("zefunpack", {});
  console_run c;
  c.pid = forkpty(&c.terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(c.pid, 0);
  if (c.pid == 0) {
    if (chdir(d.path.c_str()) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>("/usr/bin/env")};
    for (std::string& a : command)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    execv("/usr/bin/env", argv.data());
    _exit(127);
  }
  ASSERT_TRUE(console_ready(c));
  // Each line is typed once the one before is shown back.
  for (std::string line : {"begin 644 Gr\xc3\xbc\xc3\x9f"
                           "e.txt",
                           "#86)C", "`", "end"}) {
    std::string typed = line + "\r";
    ASSERT_EQ(write(c.terminal, typed.data(), typed.size()), ssize_t(typed.size()));
    EXPECT_TRUE(wait_to_see(&c, line)) << line;
  }
  ASSERT_EQ(write(c.terminal, "\x1a\r", 2), 2); // Ctrl-Z then Enter ends the input
  // The terminal hangs up when the program has ended; it shows nothing more.
  EXPECT_FALSE(wait_to_see(&c, "\x04"));
  if (!c.hung_up) {
    ADD_FAILURE() << "the program did not end: " << c.seen;
    kill(c.pid, SIGKILL);
  }
  int status = -1;
  waitpid(c.pid, &status, 0);
  close(c.terminal);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(snapshot(d.path), (std::map<std::string, std::string>{{"Gr\xc3\xbc\xc3\x9f"
                                                                   "e.txt",
                                                                   "abc"}}));
}

// True once a thread of the process pid waits in pselect6, where wine puts
// a Windows program's Sleep (x86-64 numbering). Waits up to 30 seconds.
bool sleeps(int pid) {
  const std::string proc = "/proc/" + std::to_string(pid) + "/task";
  for (int k = 0; k < 3000; ++k, usleep(10000)) {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(proc, ec))
      if (read_file(task.path() / "syscall").rfind("270 ", 0) == 0) return true;
  }
  return false;
}

// While another program holds the old file (here wine's cmd, its output
// appended to it), the rename is tried again for up to a second; a run
// killed between the tries leaves no temporary file, which stays marked for
// deletion while the program waits, and the old file as it was.
TEST_F(WineReplace, KilledWhileTheRenameIsRetried) {
  if (!file_exists("/proc/self/syscall")) GTEST_SKIP() << "no /proc/PID/syscall to wait on";
  temp_dir d;
  write_file(d / "f.bin", old);
  section_parts s = split_section(reference_section("f.bin", random_bytes(200000, 6)));
  fed_program dec = start_decoder(d.path);
  feed(dec, s.head + s.data.substr(0, 100000));
  ASSERT_TRUE(wait_for_names(d.path, temp_prefix, 1));
  fed_program holder = start_fed("/usr/bin/env",
                                 [] {
                                   std::vector<std::string> command = wine_env_args();
                                   for (std::string a : {"wine", "cmd", "/c", "pause >> f.bin"})
                                     command.push_back(a);
                                   return command;
                                 }(),
                                 {.cwd = d.path});
  bool held = false;
  for (int k = 0; k < 3000 && !held; ++k, usleep(10000))
    held = read_file(d / "f.bin").size() > old.size(); // cmd's prompt is appended
  ASSERT_TRUE(held) << "cmd did not hold the file";
  feed(dec, s.data.substr(100000) + s.tail);
  EXPECT_TRUE(sleeps(program_pid(dec.p)));
  kill(program_pid(dec.p), SIGKILL);
  run_result r = finish_fed(dec);
  EXPECT_EQ(r.status, 128 + SIGKILL);
  EXPECT_TRUE(temp_files_go(d.path));
  EXPECT_EQ(read_file(d / "f.bin").substr(0, old.size()), old);
  // The holder waits for a key that never comes: the server's end ends it.
  stop_wine_server();
  finish_fed(holder);
  why_not_ = start_wine_server();
}

} // namespace
