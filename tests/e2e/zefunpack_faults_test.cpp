// zefunpack under faults: outputs that cannot be created, inputs that cannot
// be read or that vanish, each with its exact messages and status, in a
// directory whose every file is compared before and after.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "reference_section.h"
#include "run_program.h"
#include "text_tools.h"

namespace {

const std::string prog = ZEFUNPACK;

// Sections whose headers point at every kind of place that cannot take a
// file, one good section, and an input only its owner may read. The
// directory is open to all, so that an unprivileged run may create files.
void lay_out(const temp_dir& d) {
  chmod(d.path.c_str(), 0777);
  write_file(d / "good.zef", reference_section("good.bin", "fine"));
  write_file(d / "nodir.zef", reference_section("no/dir/x", "lost"));
  write_file(d / "isdir.zef", reference_section("sub", "lost"));
  write_file(d / "rodir.zef", reference_section("ro/x", "lost"));
  write_file(d / "locked.zef", reference_section("locked.bin", "lost"));
  write_file(d / "secret.zef", reference_section("secret.bin", "private"));
  chmod((d / "secret.zef").c_str(), 0600);
  mkdir((d / "sub").c_str(), 0755);
  mkdir((d / "ro").c_str(), 0555);
  write_file(d / "locked.bin", "kept as it was");
  chmod((d / "locked.bin").c_str(), 0444);
  // Things at a header's name that are not regular files, and names that
  // lead out of the directory and back into it, so that a write through
  // any of them would show in the snapshot.
  write_file(d / "target.txt", "the link's target");
  symlink("target.txt", (d / "link").c_str());
  symlink("nowhere", (d / "dangling").c_str());
  symlink("sub", (d / "subdir.lnk").c_str());
  mkfifo((d / "fifo").c_str(), 0644);
  write_file(d / "link.zef", reference_section("link", "lost"));
  write_file(d / "dangling.zef", reference_section("dangling", "lost"));
  write_file(d / "fifo.zef", reference_section("fifo", "lost"));
  write_file(d / "abs.zef", reference_section(d / "abs.bin", "lost"));
  std::string here = d.path.substr(d.path.rfind('/') + 1);
  write_file(d / "up.zef", reference_section("../" + here + "/up.bin", "lost"));
  write_file(d / "insub.zef", reference_section("sub/in.bin", "in sub"));
  write_file(d / "vialink.zef", reference_section("subdir.lnk/via.bin", "via link"));
}

struct fault_case {
  std::vector<std::string> args;
  std::string stdin_from; // a path in the directory for standard input
  int status;
  std::string out, err; // in err "$DIR" stands for the directory, "$BASE" for its last component
  std::map<std::string, std::string> created; // the only change allowed
};

void run_table(const std::vector<fault_case>& cases, bool unprivileged) {
  for (auto& k : cases) {
    std::string what = k.args.empty() ? "<" + k.stdin_from : k.args[0];
    temp_dir d;
    lay_out(d);
    auto want = snapshot(d.path);
    for (auto& [name, bytes] : k.created)
      want[name] = bytes;
    run_options opt{.cwd = d.path, .as_nobody = unprivileged};
    if (!k.stdin_from.empty()) opt.stdin_path = d / k.stdin_from;
    run_result r = run_program(prog, k.args, opt);
    EXPECT_EQ(r.status, k.status) << what;
    EXPECT_EQ(r.out, k.out) << what;
    std::string base = d.path.substr(d.path.rfind('/') + 1);
    EXPECT_EQ(r.err, replace_all(replace_all(k.err, "$DIR", d.path), "$BASE", base)) << what;
    EXPECT_EQ(snapshot(d.path), want) << what;
  }
}

const std::string working = "Working with ";

// Files that were not made give status 4; the run goes on with the next input.
TEST(ZefunpackFaults, OutputsThatCannotBeCreatedAndUnreadableInput) {
  run_table({{{"nodir.zef", "good.zef"},
              "",
              4,
              working + "nodir.zef\n" + working + "good.zef\n",
              "no/dir/x: No such file or directory\n",
              {{"good.bin", "fine"}}},
             {{"isdir.zef", "good.zef"},
              "",
              4,
              working + "isdir.zef\n" + working + "good.zef\n",
              "sub: Is a directory\n",
              {{"good.bin", "fine"}}},
             // A read error is not an empty input: named, with status 1.
             {{}, "sub", 1, "", "stdin: Is a directory\n", {}}},
            false);
}

// Links (also dangling ones) and FIFOs at a header's name are neither
// followed nor opened: their targets stay as they were, and a FIFO without
// a reader does not hang the run. Absolute names and ".." are refused even
// when they lead back into the directory. Relative names under directories
// decode, through a link among those directories too.
TEST(ZefunpackFaults, NamesNotMadeAndNamesMade) {
  auto not_made = [](const std::string& zef, const std::string& err) {
    return fault_case{
        {zef, "good.zef"},     "", 4, working + zef + "\n" + working + "good.zef\n", err,
        {{"good.bin", "fine"}}};
  };
  run_table(
      {not_made("link.zef", "link: Not a regular file\n"),
       not_made("dangling.zef", "dangling: Not a regular file\n"),
       not_made("fifo.zef", "fifo: Not a regular file\n"),
       not_made("abs.zef", "$DIR/abs.bin: Name leads outside the current directory\n"),
       {{"up.zef"},
        "",
        4,
        working + "up.zef\n",
        "../$BASE/up.bin: Name leads outside the current directory\n",
        {}},
       {{}, "insub.zef", 0, "", "", {{"sub/in.bin", "in sub"}}},
       {{"vialink.zef"}, "", 0, working + "vialink.zef\n", "", {{"sub/via.bin", "via link"}}}},
      false);
}

TEST(ZefunpackFaults, PermissionsAsUnprivilegedUser) {
  if (std::string why = why_not_as_nobody(prog); !why.empty()) GTEST_SKIP() << why;
  run_table({{{"rodir.zef", "good.zef"},
              "",
              4,
              working + "rodir.zef\n" + working + "good.zef\n",
              "ro/x: Permission denied\n",
              {{"good.bin", "fine"}}},
             {{"locked.zef", "good.zef"},
              "",
              4,
              working + "locked.zef\n" + working + "good.zef\n",
              "locked.bin: Permission denied\n",
              {{"good.bin", "fine"}}},
             // An input that cannot be opened ends the run.
             {{"secret.zef", "good.zef"},
              "",
              1,
              working + "secret.zef\n",
              "secret.zef: Permission denied\n",
              {}}},
            true);
}

// The first system call a process makes in the kernel, as /proc shows it
// while the process waits there; empty when it cannot be read.
std::string current_syscall(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/syscall");
  std::string call, fd;
  f >> call >> fd;
  return f ? call + " " + fd : "";
}

// The directory search has found the file, but the file is gone when the
// program opens it. zefunpack writes "Working with" between the two; with
// its standard output a full pipe, that write holds the program at exactly
// that point while the file is removed.
TEST(ZefunpackFaults, InputThatVanishesBetweenSearchAndOpen) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the wait for the blocked write reads x86-64 system call numbers";
#else
  temp_dir d;
  write_file(d / "a.zef", reference_section("a.bin", "data"));
  int fd[2];
  ASSERT_EQ(pipe2(fd, O_CLOEXEC), 0);
  fcntl(fd[1], F_SETFL, O_NONBLOCK);
  std::string filler;
  for (char c = 'f'; write(fd[1], &c, 1) == 1;)
    filler += c;
  ASSERT_EQ(errno, EAGAIN);
  fcntl(fd[1], F_SETFL, 0);

  running_program* p = start_program(prog, {"a.zef"}, {.cwd = d.path, .stdout_fd = fd[1]});
  close(fd[1]);
  // write(2) is system call 1 on x86-64; standard output is descriptor 1.
  bool blocked = false;
  for (int tries = 0; tries < 1000 && !blocked; ++tries) {
    blocked = current_syscall(program_pid(p)) == "1 0x1";
    if (!blocked) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (blocked) unlink((d / "a.zef").c_str());
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fd[0], buf, sizeof buf)) > 0;)
    out.append(buf, size_t(n));
  close(fd[0]);
  run_result r = finish_program(p);
  if (!blocked) GTEST_SKIP() << "cannot see the program wait in its write (/proc/PID/syscall)";

  EXPECT_EQ(out, filler + "Working with a.zef\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "a.zef: No such file or directory\n");
  EXPECT_TRUE(snapshot(d.path).empty());
#endif
}

} // namespace
