// zefunpack writes a decoded file beside its name and renames it into place:
// a run that fails or is killed leaves the file that was there byte for byte,
// and two runs on one name leave one whole version.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fed_program.h"
#include "reference_section.h"
#include "run_program.h"

namespace {

const std::string prog = ZEFUNPACK;
const std::string temp_prefix = ".zefunpack-";

std::vector<std::string> temp_files(const std::string& dir) {
  return names_starting_with(dir, temp_prefix);
}

fed_program start_decoder(const std::string& dir) {
  return start_fed(prog, {}, {.cwd = dir});
}

// Signals that end the run: the handled ones leave no temporary file, and
// none leaves anything but the old file at the name.
TEST(ZefunpackReplace, KilledRunLeavesTheOldFile) {
  struct {
    int sig;
    size_t temps_left;
  } cases[] = {{SIGINT, 0}, {SIGTERM, 0}, {SIGHUP, 0}, {SIGPIPE, 0}, {SIGKILL, 1}};
  for (auto& k : cases) {
    temp_dir d;
    killed_run run =
        kill_in_section([&] { return start_decoder(d.path); }, d.path, temp_prefix, k.sig);
    ASSERT_TRUE(run.started) << strsignal(k.sig);
    EXPECT_EQ(run.r.status, 128 + k.sig) << strsignal(k.sig);
    EXPECT_TRUE(run.old_kept && run.temps == k.temps_left && run.others == 0)
        << strsignal(k.sig) << ": " << run.temps << " temporary and " << run.others
        << " other files";
  }
}

// Two decoders write the same name at once, their data lines interleaved
// in large pieces; the name ends with one whole version, never a mixture.
TEST(ZefunpackReplace, ConcurrentRunsLeaveOneWholeVersion) {
  temp_dir d;
  two_runs t = decode_one_name_twice([&] { return start_decoder(d.path); }, d.path, temp_prefix);
  ASSERT_TRUE(t.together) << "the two decoders did not run at the same time: " << t.fault;
  EXPECT_EQ(t.fault, "");
}

// A replaced file keeps its permission bits, without set-user-ID and
// set-group-ID; a new one gets the bits of any newly created file. The
// temporary file is for its owner alone until it is renamed.
TEST(ZefunpackReplace, PermissionBits) {
  mode_t mask = umask(022);
  umask(mask);
  struct {
    const char* what;
    int before; // -1: no file at the name
    mode_t after;
  } cases[] = {
      {"new file", -1, mode_t(0666 & ~mask)}, {"private file", 0600, 0600},
      {"group-writable file", 0664, 0664},    {"program", 0755, 0755},
      {"set-user-ID program", 04755, 0755},   {"owner write only", 0200, 0200},
  };
  for (auto& k : cases) {
    temp_dir d;
    write_file(d / "in.zef", reference_section("f.bin", "new contents"));
    if (k.before >= 0) {
      write_file(d / "f.bin", "old");
      chmod((d / "f.bin").c_str(), mode_t(k.before));
    }
    run_result r = run_program(prog, {"in.zef"}, {.cwd = d.path});
    EXPECT_EQ(r.status, 0) << k.what;
    EXPECT_EQ(read_file(d / "f.bin"), "new contents") << k.what;
    struct stat st {};
    ASSERT_EQ(stat((d / "f.bin").c_str(), &st), 0) << k.what;
    EXPECT_EQ(st.st_mode & 07777, k.after) << k.what;
  }
}

// Running as root, the owner and group of the replaced file stay; the
// temporary file is readable by its owner only while it is written.
TEST(ZefunpackReplace, OwnerKeptAsRootAndTemporaryFileIsPrivate) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  temp_dir d;
  write_file(d / "f.bin", "old");
  ASSERT_EQ(chown((d / "f.bin").c_str(), 65534, 65534), 0);
  fed_program dec = start_decoder(d.path);
  section_parts s = split_section(reference_section("f.bin", random_bytes(300000, 3)));
  feed(dec, s.head + s.data.substr(0, 200000));
  bool started = wait_for_names(d.path, temp_prefix, 1);
  struct stat temp_st {};
  bool seen = started && stat((d / temp_files(d.path)[0]).c_str(), &temp_st) == 0;
  feed(dec, s.data.substr(200000) + s.tail);
  run_result r = finish_fed(dec);
  ASSERT_TRUE(seen);
  EXPECT_EQ(temp_st.st_mode & 0777, 0600u);
  EXPECT_EQ(r.status, 0);
  struct stat st {};
  ASSERT_EQ(stat((d / "f.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(read_file(d / "f.bin"), random_bytes(300000, 3));
}

// A full disk: a 64 KiB file system of its own, mounted in a private mount
// namespace, holds the old file. The section is larger than the room.
TEST(ZefunpackReplace, FullDiskLeavesTheOldFile) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  temp_dir d;
  write_file(d / "big.zef", reference_section("big.bin", random_bytes(200000, 9)));
  mkdir((d / "disk").c_str(), 0755);
  std::string script = "mount -t tmpfs -o size=64k tmpfs disk || exit 99\n"
                       "cd disk && printf old > big.bin && \"$0\" ../big.zef\n"
                       "echo \"status $?\"; ls -A; cat big.bin\n";
  run_result r = run_program("/usr/bin/unshare", {"-m", "sh", "-c", script, prog}, {.cwd = d.path});
  if (r.status == 99 || r.status == 1) GTEST_SKIP() << "cannot mount here: " << r.err;
  EXPECT_EQ(r.out, "Working with ../big.zef\nstatus 4\nbig.bin\nold");
  EXPECT_EQ(r.err, "big.bin: No space left on device\n");
}

// A name in a directory that may not be written cannot be replaced, even
// where the file itself could be written: nothing changes.
TEST(ZefunpackReplace, DirectoryMustBeWritable) {
  if (std::string why = why_not_as_nobody(prog); !why.empty()) GTEST_SKIP() << why;
  temp_dir d;
  chmod(d.path.c_str(), 0755);
  write_file(d / "in.zef", reference_section("ro/f.bin", "new"));
  mkdir((d / "ro").c_str(), 0755);
  write_file(d / "ro/f.bin", "old");
  chmod((d / "ro/f.bin").c_str(), 0666);
  chmod((d / "ro").c_str(), 0555);
  run_result r = run_program(prog, {"in.zef"}, {.cwd = d.path, .as_nobody = true});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "ro/f.bin: Permission denied\n");
  EXPECT_EQ(read_file(d / "ro/f.bin"), "old");
  EXPECT_TRUE(temp_files(d / "ro").empty());
}

} // namespace
