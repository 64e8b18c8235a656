// The Windows decoder under wine replaces a file only when the new one is
// complete, shown by the faults that a row of the conformance table cannot
// stage: a file-size limit, a full disk, a killed run, two runs at once. The
// POSIX build's own are tests/e2e/zefunpack_replace_test.cpp.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Waits up to 10 seconds for the program to end, leaving it to be reaped;
// false when it goes on. Wine runs a console event on a thread of its own,
// so the input stays open until the program has ended of it.
bool ended(const fed_program& f) {
  for (int tries = 0; tries < 1000; ++tries) {
    siginfo_t info{};
    if (waitid(P_PID, id_t(program_pid(f.p)), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid != 0)
      return true;
    usleep(10000);
  }
  return false;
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

// Ctrl-C (wine delivers SIGINT as the console event) removes the temporary
// file; SIGTERM, SIGHUP and SIGKILL end the program without an event, so
// its temporary file stays, as after a process ended from the task
// manager. The old file stays in every case. (SIGPIPE ends no Windows
// program: wine ignores it.)
TEST_F(WineReplace, KilledRunLeavesTheOldFile) {
  struct {
    int sig, status;
    size_t temps_left;
  } cases[] = {{SIGINT, 0, 0},
               {SIGTERM, 128 + SIGTERM, 1},
               {SIGHUP, 128 + SIGHUP, 1},
               {SIGKILL, 128 + SIGKILL, 1}};
  section_parts s = split_section(reference_section("f.bin", random_bytes(200000, 5)));
  for (auto& k : cases) {
    temp_dir d;
    write_file(d / "f.bin", old);
    fed_program dec = start_decoder(d.path);
    // The header and every data line but the last: the decoder is inside
    // the section, part of it written.
    feed(dec, s.head + s.data.substr(0, s.data.size() - 100));
    bool started = wait_for_names(d.path, temp_prefix, 1);
    kill(program_pid(dec.p), k.sig);
    bool stopped = ended(dec);
    run_result r = finish_fed(dec);
    ASSERT_TRUE(started) << strsignal(k.sig);
    EXPECT_TRUE(stopped) << strsignal(k.sig);
    EXPECT_EQ(r.status, k.status) << strsignal(k.sig);
    EXPECT_EQ(r.out, "") << strsignal(k.sig);
    EXPECT_EQ(read_file(d / "f.bin"), old) << strsignal(k.sig);
    EXPECT_EQ(temp_files(d.path), k.temps_left) << strsignal(k.sig);
    EXPECT_EQ(snapshot(d.path).size(), 1 + k.temps_left) << strsignal(k.sig);
  }
}

// Two decoders write the same name at once, their data lines interleaved
// in large pieces; the name ends with one whole version, never a mixture.
TEST_F(WineReplace, ConcurrentRunsLeaveOneWholeVersion) {
  temp_dir d;
  write_file(d / "same.bin", old);
  std::string data[2] = {random_bytes(600000, 1), random_bytes(600000, 2)};
  section_parts s[2] = {split_section(reference_section("same.bin", data[0])),
                        split_section(reference_section("same.bin", data[1]))};
  fed_program dec[2] = {start_decoder(d.path), start_decoder(d.path)};
  for (int k = 0; k < 2; ++k)
    feed(dec[k], s[k].head);
  bool both = wait_for_names(d.path, temp_prefix, 2);
  constexpr size_t piece = 64 * 1024;
  for (size_t at = 0; at < s[0].data.size(); at += piece)
    for (int k = 0; k < 2; ++k)
      feed(dec[k], s[k].data.substr(at, piece));
  for (int k = 0; k < 2; ++k)
    feed(dec[k], s[k].tail);
  run_result r[2] = {finish_fed(dec[0]), finish_fed(dec[1])};
  ASSERT_TRUE(both) << "the two decoders did not run at the same time";
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(r[k].status, 0) << k;
    EXPECT_EQ(r[k].err, "") << k;
  }
  std::string got = read_file(d / "same.bin");
  EXPECT_TRUE(got == data[0] || got == data[1]) << "a mixture of " << got.size() << " bytes";
  EXPECT_EQ(snapshot(d.path).size(), 1u);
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
