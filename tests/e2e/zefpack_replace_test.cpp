// zefpack writes zefdoc beside its name and renames it into place once the
// section is complete: a run that fails or is killed leaves the old zefdoc
// byte for byte and no temporary file; a replaced zefdoc keeps what it had.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "fed_program.h"
#include "reference_section.h"
#include "run_program.h"

namespace {

const std::string prog = ZEFPACK;
const std::string temp_prefix = ".zefunpack-";

// Signals that end the run while the section is half written, its input a
// pipe held open: every catchable one leaves no temporary file, and none
// leaves anything but the old zefdoc at the name.
TEST(ZefpackReplace, KilledRunKeepsTheOldZefdoc) {
  struct {
    int sig;
    size_t temps_left;
  } cases[] = {{SIGINT, 0}, {SIGTERM, 0}, {SIGHUP, 0}, {SIGQUIT, 0}, {SIGKILL, 1}};
  for (auto& k : cases) {
    temp_dir d;
    auto start = [&] { return start_fed(prog, {"/dev/stdin", "x", "f.bin"}, {.cwd = d.path}); };
    killed_run run = kill_in_section(start, d.path, temp_prefix, k.sig);
    ASSERT_TRUE(run.started) << strsignal(k.sig);
    EXPECT_EQ(run.r.status, 128 + k.sig) << strsignal(k.sig);
    EXPECT_TRUE(run.old_kept && run.temps == k.temps_left && run.others == 0)
        << strsignal(k.sig) << ": " << run.temps << " temporary and " << run.others
        << " other files";
  }
}

// Failures on the way: a size limit (ulimit -f) and an input that cannot
// be read to its end. The old zefdoc stays, nothing else is left.
TEST(ZefpackReplace, FailuresKeepTheOldZefdoc) {
  temp_dir d;
  write_file(d / "in", random_bytes(300000, 3));
  const std::string old = reference_section("old", "an earlier section");
  write_file(d / "out", old);
  auto before = snapshot(d.path);
  run_result r = run_program(prog, {"in", "x", "out"}, {.cwd = d.path, .file_size_limit = 1000});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "out: File too large\n");
  EXPECT_EQ(snapshot(d.path), before);

  // Opened, but every read fails.
  r = run_program(prog, {"/proc/self/mem", "x", "out"}, {.cwd = d.path});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "/proc/self/mem: Input/output error\n");
  EXPECT_EQ(snapshot(d.path), before);
}

// A replaced zefdoc keeps its permission bits (privileges dropped, as for a
// decoded file); a new one gets what the umask leaves.
TEST(ZefpackReplace, PermissionBitsKept) {
  mode_t mask = umask(022);
  umask(mask);
  struct {
    int before; // -1: no zefdoc yet
    mode_t after;
  } cases[] = {{-1, mode_t(0666 & ~mask)}, {0600, 0600}, {0640, 0640}, {04755, 0755}};
  for (auto& k : cases) {
    temp_dir d;
    write_file(d / "in", "data");
    if (k.before >= 0) {
      write_file(d / "out.zef", "old");
      chmod((d / "out.zef").c_str(), mode_t(k.before));
    }
    run_result r = run_program(prog, {"in", "x", "out.zef"}, {.cwd = d.path});
    EXPECT_EQ(r.status, 0) << k.before;
    EXPECT_EQ(read_file(d / "out.zef"), reference_section("x", "data"));
    struct stat st {};
    ASSERT_EQ(stat((d / "out.zef").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, k.after) << k.before;
    EXPECT_TRUE(names_starting_with(d.path, temp_prefix).empty());
  }
}

// zefdoc is the user's own name: a link there is written through, as any
// program writes through it, and the file it leads to is the one replaced
// (beside it, in its own directory); the link stays a link. A link to
// nothing makes the file it names. A device is written as it is opened.
TEST(ZefpackReplace, LinksAreFollowedAndDevicesWritten) {
  temp_dir d;
  write_file(d / "in", "data");
  const std::string section = reference_section("x", "data");
  mkdir((d / "keep").c_str(), 0755);
  write_file(d / "keep/real.zef", "old");
  chmod((d / "keep/real.zef").c_str(), 0640);
  symlink("keep/real.zef", (d / "rel").c_str());
  symlink((d / "rel").c_str(), (d / "chain").c_str());
  symlink("made.zef", (d / "keep/dangling").c_str());
  for (std::string out : {"rel", "chain", "keep/dangling"}) {
    run_result r = run_program(prog, {"in", "x", out}, {.cwd = d.path});
    EXPECT_EQ(r.status, 0) << out;
    EXPECT_EQ(r.err, "") << out;
  }
  auto after = snapshot(d.path);
  EXPECT_EQ(after["rel"], "<link to keep/real.zef>");
  EXPECT_EQ(after["chain"], "<link to " + d / "rel" + ">");
  EXPECT_EQ(after["keep/dangling"], "<link to made.zef>");
  EXPECT_EQ(after["keep/real.zef"], section);
  EXPECT_EQ(after["keep/made.zef"], section);
  EXPECT_EQ(after.size(), 7u); // in, keep/, the three links, the two files
  struct stat st {};
  ASSERT_EQ(stat((d / "keep/real.zef").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  run_result r = run_program(prog, {"in", "x", "/dev/null"}, {.cwd = d.path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

// A full disk keeps the old zefdoc too.
TEST(ZefpackReplace, FullDiskKeepsTheOldZefdoc) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  temp_dir d;
  write_file(d / "big.bin", random_bytes(200000, 9));
  mkdir((d / "disk").c_str(), 0755);
  std::string script = "mount -t tmpfs -o size=64k tmpfs disk || exit 99\n"
                       "cd disk && printf old > out.zef && \"$0\" ../big.bin x out.zef\n"
                       "echo \"status $?\"; ls -A; cat out.zef\n";
  run_result r = run_program("/usr/bin/unshare", {"-m", "sh", "-c", script, prog}, {.cwd = d.path});
  if (r.status == 99 || r.status == 1) GTEST_SKIP() << "cannot mount here: " << r.err;
  EXPECT_EQ(r.out, "status 4\nout.zef\nold");
  EXPECT_EQ(r.err, "out.zef: No space left on device\n");
}

} // namespace
