// The Windows decoder under wine replaces a file only when the new one is
// complete, shown by the faults that a row of the conformance table cannot
// stage: a file-size limit, a full disk, a killed run, two runs at once. The
// POSIX build's own are tests/e2e/zefunpack_replace_test.cpp.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fed_program.h"
#include "reference_section.h"
#include "run_program.h"
#include "wine_session.h"

namespace {

const std::string temp_prefix = ".zefunpack-";
const std::string old = "the file as it was";

size_t temp_files(const std::string& dir) {
  return names_starting_with(dir, temp_prefix).size();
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
// the program as kill -9 would, and its temporary file stays. The file at
// the name is the old one all the same.
TEST_F(WineReplace, FileSizeLimitLeavesTheOldFile) {
  temp_dir d;
  write_file(d / "big.zef", reference_section("big.bin", random_bytes(400000, 7)));
  write_file(d / "big.bin", old);
  run_result r = run_program("/usr/bin/env", wine_command("zefunpack", {"big.zef"}),
                             {.cwd = d.path, .file_size_limit = 100 * 1024});
  EXPECT_EQ(r.status, 128 + SIGXFSZ);
  EXPECT_EQ(read_file(d / "big.bin"), old);
  EXPECT_EQ(temp_files(d.path), 1u);
}

// Ctrl-C (wine delivers SIGINT as the console event, on a thread of its
// own) removes the temporary file; SIGTERM, SIGHUP and SIGKILL end the
// program without an event, as ending it from the task manager would, so
// its temporary file stays. The old file stays in every case. (SIGPIPE
// ends no Windows program: wine ignores it.) The program that Ctrl-C ended
// has status 0xC000013A, of which wine passes on the low byte.
TEST_F(WineReplace, KilledRunLeavesTheOldFile) {
  struct {
    int sig, status;
    size_t temps_left;
  } cases[] = {{SIGINT, 0x3A, 0},
               {SIGTERM, 128 + SIGTERM, 1},
               {SIGHUP, 128 + SIGHUP, 1},
               {SIGKILL, 128 + SIGKILL, 1}};
  for (auto& k : cases) {
    temp_dir d;
    killed_run run =
        kill_in_section([&] { return start_decoder(d.path); }, d.path, temp_prefix, k.sig);
    ASSERT_TRUE(run.started && run.ended) << strsignal(k.sig);
    EXPECT_EQ(run.r.status, k.status) << strsignal(k.sig);
    EXPECT_EQ(run.r.out, "") << strsignal(k.sig);
    EXPECT_TRUE(run.old_kept && run.temps == k.temps_left && run.others == 0)
        << strsignal(k.sig) << ": " << run.temps << " temporary and " << run.others
        << " other files";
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

} // namespace
