// zefunpack writes a decoded file beside its name and renames it into place:
// a run that fails or is killed leaves the file that was there byte for byte,
// and two runs on one name leave one whole version.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <initializer_list>
#include <map>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <tuple>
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

// Signals that end the run: every catchable one leaves no temporary file,
// and none leaves anything but the old file at the name. (SIGPIPE is
// ignored: a reader that went away ends no run.)
TEST(ZefunpackReplace, KilledRunLeavesTheOldFile) {
  struct {
    int sig;
    size_t temps_left;
  } cases[] = {{SIGINT, 0},   {SIGTERM, 0},  {SIGHUP, 0},    {SIGQUIT, 0}, {SIGALRM, 0},
               {SIGUSR1, 0},  {SIGUSR2, 0},  {SIGVTALRM, 0}, {SIGPROF, 0}, {SIGXCPU, 0},
               {SIGRTMIN, 0}, {SIGRTMAX, 0}, {SIGKILL, 1}};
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

// A signal that was ignored when the run started (nohup; SIGINT and SIGQUIT
// for a background job of a shell without job control) stays ignored: the
// run goes on and makes its file.
TEST(ZefunpackReplace, SignalsIgnoredAtStartStayIgnored) {
  if (run_program("/usr/bin/env", {"--ignore-signal=HUP", "true"}).status != 0)
    GTEST_SKIP() << "env cannot start a program with a signal ignored";
  temp_dir d;
  write_file(d / "f.bin", "old");
  const std::string data = random_bytes(200000, 11);
  section_parts s = split_section(reference_section("f.bin", data));
  fed_program dec =
      start_fed("/usr/bin/env", {"--ignore-signal=HUP,INT,QUIT", prog}, {.cwd = d.path});
  feed(dec, s.head + s.data.substr(0, 100000));
  ASSERT_TRUE(wait_for_names(d.path, temp_prefix, 1));
  for (int sig : {SIGHUP, SIGINT, SIGQUIT})
    kill(program_pid(dec.p), sig);
  feed(dec, s.data.substr(100000) + s.tail);
  run_result r = finish_fed(dec);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(d / "f.bin"), data);
  EXPECT_TRUE(temp_files(d.path).empty());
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

// A snapshot with long contents as their size and hash, so that a failure
// shows what differs and not 200 KB of bytes.
std::map<std::string, std::string> short_form(std::map<std::string, std::string> files) {
  for (auto& [name, bytes] : files)
    if (bytes.size() > 64)
      bytes = "<" + std::to_string(bytes.size()) + " bytes, hash " +
              std::to_string(std::hash<std::string>{}(bytes)) + ">";
  return files;
}

// What another program does in the middle of a decode of sub/f.bin, once the
// temporary file is there: the run acts only on the directory it checked and
// installs only the file it wrote.
TEST(ZefunpackReplace, ChangesDuringTheRun) {
  const std::string data = random_bytes(200000, 7);
  struct {
    const char* what;
    std::function<void(const temp_dir&, const std::string& temp)> act;
    int status;
    std::string err;
    std::map<std::string, std::string> after; // the whole directory, the input aside
  } cases[] = {
      {"another file at the temporary name",
       [](const temp_dir& d, const std::string& temp) {
         write_file(d / "foreign", "foreign bytes");
         rename((d / "foreign").c_str(), (d / ("sub/" + temp)).c_str());
       },
       4,
       "sub/f.bin: Temporary file replaced by another program\n",
       {{"sub", "<dir>"}, {"sub/f.bin", "old"}, {"sub/TEMP", "foreign bytes"}}},
      {"temporary file removed",
       [](const temp_dir& d, const std::string& temp) { unlink((d / ("sub/" + temp)).c_str()); },
       4,
       "sub/f.bin: Temporary file replaced by another program\n",
       {{"sub", "<dir>"}, {"sub/f.bin", "old"}}},
      {"directory moved",
       [](const temp_dir& d, const std::string&) {
         rename((d / "sub").c_str(), (d / "moved").c_str());
       },
       0,
       "",
       {{"moved", "<dir>"}, {"moved/f.bin", data}}},
      {"directory replaced by a link",
       [](const temp_dir& d, const std::string&) {
         rename((d / "sub").c_str(), (d / "moved").c_str());
         mkdir((d / "elsewhere").c_str(), 0755);
         symlink("elsewhere", (d / "sub").c_str());
       },
       0,
       "",
       {{"moved", "<dir>"},
        {"moved/f.bin", data},
        {"elsewhere", "<dir>"},
        {"sub", "<link to elsewhere>"}}},
  };
  for (auto& k : cases) {
    temp_dir d;
    mkdir((d / "sub").c_str(), 0755);
    write_file(d / "sub/f.bin", "old");
    section_parts s = split_section(reference_section("sub/f.bin", data));
    fed_program dec = start_decoder(d.path);
    feed(dec, s.head + s.data.substr(0, 100000));
    ASSERT_TRUE(wait_for_names(d / "sub", temp_prefix, 1)) << k.what;
    std::string temp = temp_files(d / "sub")[0];
    k.act(d, temp);
    feed(dec, s.data.substr(100000) + s.tail);
    run_result r = finish_fed(dec);
    EXPECT_EQ(r.status, k.status) << k.what;
    EXPECT_EQ(r.err, k.err) << k.what;
    std::map<std::string, std::string> want;
    for (auto& [name, bytes] : k.after)
      want[name == "sub/TEMP" ? "sub/" + temp : name] = bytes;
    EXPECT_EQ(short_form(snapshot(d.path)), short_form(want)) << k.what;
  }
}

// A path longer than the system takes as a whole, reached one component at
// a time from dir: the contents of the file at name, and the names in its
// directory that start with prefix.
struct deep_file {
  std::string bytes;
  std::vector<std::string> temps;
};
deep_file read_deep(const std::string& dir, const std::string& name) {
  deep_file f;
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  size_t at = 0;
  for (size_t slash; fd >= 0 && (slash = name.find('/', at)) != std::string::npos; at = slash + 1) {
    int next = openat(fd, name.substr(at, slash - at).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  if (fd < 0) return f;
  int file = openat(fd, name.substr(at).c_str(), O_RDONLY | O_CLOEXEC);
  char buf[4096];
  for (ssize_t n; file >= 0 && (n = read(file, buf, sizeof buf)) > 0;)
    f.bytes.append(buf, size_t(n));
  if (file >= 0) close(file);
  DIR* listing = fdopendir(fd);
  while (dirent* e = listing ? readdir(listing) : nullptr)
    if (std::string(e->d_name).rfind(temp_prefix, 0) == 0) f.temps.push_back(e->d_name);
  if (listing) closedir(listing);
  return f;
}

// name of length bytes: directories of 199 bytes, then one that makes up
// the length, then a last component of last bytes.
std::string deep_name(size_t length, size_t last) {
  size_t dirs = length - last - 1;
  std::string name;
  while (dirs - name.size() > 255)
    name += std::string(199, 'd') + "/";
  name += std::string(dirs - name.size(), 'e');
  return name + "/" + std::string(last, 'f');
}

// With the directory held, the temporary name is short whatever the length
// of the target: a name as long as the system takes decodes; a component
// longer than the system takes is refused with its own text.
TEST(ZefunpackReplace, LongNames) {
  struct {
    size_t length, last;
    int status;
    bool refused;
  } cases[] = {{4080, 80, 0, false}, {4095, 100, 0, false}, {1000, 256, 4, true}};
  for (auto& c : cases) {
    struct {
      std::string name;
      int status;
      bool refused;
    } k{deep_name(c.length, c.last), c.status, c.refused};
    ASSERT_EQ(k.name.size(), c.length);
    temp_dir d;
    std::string dir = k.name.substr(0, k.name.rfind('/'));
    run_result mk = run_program("/bin/mkdir", {"-p", dir}, {.cwd = d.path});
    ASSERT_EQ(mk.status, 0) << mk.err;
    write_file(d / "in.zef", reference_section(k.name, "long"));
    run_result r = run_program(prog, {"in.zef"}, {.cwd = d.path});
    EXPECT_EQ(r.status, k.status) << k.name.size();
    EXPECT_EQ(r.err, k.refused ? k.name + ": File name too long\n" : "") << k.name.size();
    deep_file f = read_deep(d.path, k.name);
    EXPECT_EQ(f.bytes, k.refused ? "" : "long") << k.name.size();
    EXPECT_TRUE(f.temps.empty()) << k.name.size();
  }
}

// In a sticky directory only the owner of the file or of the directory, or
// a process that holds the privilege to act as any owner (CAP_FOWNER, which
// root may lack), may replace the file: anyone else is refused before the
// section is read, so the run ends with its input still open and nothing
// written.
TEST(ZefunpackReplace, StickyDirectoryAsUnprivilegedUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give the files to another user";
  if (std::string why = why_not_as_nobody(prog); !why.empty()) GTEST_SKIP() << why;
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  uid_t them = nobody->pw_uid;
  const std::string as_them = std::to_string(them), their_group = std::to_string(nobody->pw_gid);
  // Run through setpriv: nobody holding CAP_FOWNER; root without it.
  const std::vector<std::string> nobody_fowner = {"--reuid=" + as_them, "--regid=" + their_group,
                                                  "--clear-groups", "--inh-caps=+fowner",
                                                  "--ambient-caps=+fowner"};
  const std::vector<std::string> root_no_fowner = {"--bounding-set=-fowner", "--inh-caps=-fowner"};
  struct {
    const char* what;
    uid_t file_owner, dir_owner;
    std::vector<std::string> setpriv; // empty: run as nobody
    int status;
    std::string err, after;
  } cases[] = {
      {"another user's file", 0, 0, {}, 4, "t/f.bin: Operation not permitted\n", "old"},
      {"own file", them, 0, {}, 0, "", "new"},
      {"own directory", 0, them, {}, 0, "", "new"},
      {"another user's file, with CAP_FOWNER", 0, 0, nobody_fowner, 0, "", "new"},
      {"another user's file, root without CAP_FOWNER", them, them, root_no_fowner, 4,
       "t/f.bin: Operation not permitted\n", "old"},
  };
  for (auto& k : cases) {
    temp_dir d;
    chmod(d.path.c_str(), 0755);
    mkdir((d / "t").c_str(), 0777);
    chmod((d / "t").c_str(), 01777);
    ASSERT_EQ(chown((d / "t").c_str(), k.dir_owner, 0), 0);
    write_file(d / "t/f.bin", "old");
    chmod((d / "t/f.bin").c_str(), 0666);
    ASSERT_EQ(chown((d / "t/f.bin").c_str(), k.file_owner, 0), 0);
    section_parts s = split_section(reference_section("t/f.bin", "new"));
    std::vector<std::string> args = k.setpriv;
    args.push_back(prog);
    fed_program dec = k.setpriv.empty() ? start_fed(prog, {}, {.cwd = d.path, .as_nobody = true})
                                        : start_fed("/usr/bin/setpriv", args, {.cwd = d.path});
    feed(dec, s.head);
    // A refusal comes before the data is read: the run ends with its input
    // still open.
    if (k.status != 0) {
      EXPECT_TRUE(wait_for_end(dec)) << k.what;
    } else {
      feed(dec, s.data + s.tail);
    }
    run_result r = finish_fed(dec);
    EXPECT_EQ(r.status, k.status) << k.what;
    EXPECT_EQ(r.err, k.err) << k.what;
    EXPECT_EQ(read_file(d / "t/f.bin"), k.after) << k.what;
    EXPECT_TRUE(temp_files(d / "t").empty()) << k.what;
  }
}

// An access control list as the system stores it in the attribute
// system.posix_acl_access (or _default): version 2, then each entry's tag,
// permissions and user or group ID, in the order the system keeps: owner,
// named users, group, mask, others.
struct acl_entry {
  unsigned tag, perm, id;
};
constexpr unsigned acl_owner = 1, acl_user = 2, acl_group = 4, acl_mask = 16, acl_other = 32;
constexpr unsigned no_id = ~0u;
std::string acl_bytes(std::initializer_list<acl_entry> entries) {
  std::string acl = {2, 0, 0, 0};
  for (auto [tag, perm, id] : entries) {
    unsigned char entry[8] = {
        uint8_t(tag),     0, uint8_t(perm), 0, uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16),
        uint8_t(id >> 24)};
    acl.append(reinterpret_cast<const char*>(entry), sizeof entry);
  }
  return acl;
}
// Lets the user nobody (65534) read and write; others get nothing.
const std::string nobody_rw = acl_bytes({{acl_owner, 6, no_id},
                                         {acl_user, 6, 65534},
                                         {acl_group, 4, no_id},
                                         {acl_mask, 6, no_id},
                                         {acl_other, 0, no_id}});

// An attribute of the file at path, or "<none>".
std::string attribute(const std::string& path, const char* name) {
  char buf[256];
  ssize_t n = getxattr(path.c_str(), name, buf, sizeof buf);
  return n < 0 ? "<none>" : std::string(buf, size_t(n));
}

// A replaced file keeps its user.* attributes and its access control list.
TEST(ZefunpackReplace, ExtendedAttributesKept) {
  temp_dir d;
  write_file(d / "f.bin", "old");
  const std::string note = "from the old file";
  if (setxattr((d / "f.bin").c_str(), "user.note", note.data(), note.size(), 0) != 0)
    GTEST_SKIP() << "the file system of " << d.path << " takes no user attributes";
  bool has_acl = setxattr((d / "f.bin").c_str(), "system.posix_acl_access", nobody_rw.data(),
                          nobody_rw.size(), 0) == 0;
  std::string acl_before = attribute(d / "f.bin", "system.posix_acl_access");
  write_file(d / "in.zef", reference_section("f.bin", "new"));
  run_result r = run_program(prog, {"in.zef"}, {.cwd = d.path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(d / "f.bin"), "new");
  EXPECT_EQ(attribute(d / "f.bin", "user.note"), note);
  if (!has_acl) GTEST_SKIP() << "the file system of " << d.path << " takes no access lists";
  EXPECT_EQ(attribute(d / "f.bin", "system.posix_acl_access"), acl_before);
}

// In a directory whose default access list lets nobody read and write and
// others nothing, a new file gets what any new file there gets, as a file
// the test creates beside it shows; a replaced file without an access list
// gets none and keeps its bits.
TEST(ZefunpackReplace, DirectoryDefaultAccessList) {
  temp_dir d;
  mkdir((d / "acl").c_str(), 0755);
  if (setxattr((d / "acl").c_str(), "system.posix_acl_default", nobody_rw.data(), nobody_rw.size(),
               0) != 0)
    GTEST_SKIP() << "the file system of " << d.path << " takes no access lists";
  int fd = open((d / "acl/touched").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(fd, 0);
  close(fd);
  write_file(d / "acl/old.bin", "old");
  removexattr((d / "acl/old.bin").c_str(), "system.posix_acl_access");
  chmod((d / "acl/old.bin").c_str(), 0640);
  write_file(d / "in.zef", reference_section("acl/new.bin", "new") + "\n");
  write_file(d / "old.zef", reference_section("acl/old.bin", "new"));
  run_result r = run_program(prog, {"in.zef", "old.zef"}, {.cwd = d.path});
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat touched {
  }, made{}, replaced{};
  ASSERT_EQ(stat((d / "acl/touched").c_str(), &touched), 0);
  ASSERT_EQ(stat((d / "acl/new.bin").c_str(), &made), 0);
  ASSERT_EQ(stat((d / "acl/old.bin").c_str(), &replaced), 0);
  EXPECT_EQ(made.st_mode & 07777, touched.st_mode & 07777);
  EXPECT_EQ(attribute(d / "acl/new.bin", "system.posix_acl_access"),
            attribute(d / "acl/touched", "system.posix_acl_access"));
  EXPECT_NE(attribute(d / "acl/touched", "system.posix_acl_access"), "<none>");
  EXPECT_EQ(replaced.st_mode & 07777, 0640u);
  EXPECT_EQ(attribute(d / "acl/old.bin", "system.posix_acl_access"), "<none>");
  EXPECT_EQ(read_file(d / "acl/old.bin"), "new");
}

// A file that another program puts at the name while the section is decoded
// gives the new file nothing: not its bits, access list or attributes; nor
// does the checked file, which no longer has the name. The new file is for
// the user alone.
TEST(ZefunpackReplace, FilePlantedDuringTheRunGivesNothing) {
  temp_dir d;
  write_file(d / "f.bin", "old");
  chmod((d / "f.bin").c_str(), 0640);
  write_file(d / "planted", "planted");
  chmod((d / "planted").c_str(), 0666);
  const std::string note = "note";
  if (setxattr((d / "planted").c_str(), "user.planted", note.data(), note.size(), 0) != 0 ||
      setxattr((d / "f.bin").c_str(), "user.old", note.data(), note.size(), 0) != 0)
    GTEST_SKIP() << "the file system of " << d.path << " takes no user attributes";
  (void)setxattr((d / "planted").c_str(), "system.posix_acl_access", nobody_rw.data(),
                 nobody_rw.size(), 0);
  const std::string data = random_bytes(200000, 4);
  section_parts s = split_section(reference_section("f.bin", data));
  fed_program dec = start_decoder(d.path);
  feed(dec, s.head + s.data.substr(0, 100000));
  ASSERT_TRUE(wait_for_names(d.path, temp_prefix, 1));
  ASSERT_EQ(rename((d / "planted").c_str(), (d / "f.bin").c_str()), 0);
  feed(dec, s.data.substr(100000) + s.tail);
  run_result r = finish_fed(dec);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(d / "f.bin"), data);
  struct stat st {};
  ASSERT_EQ(stat((d / "f.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(attribute(d / "f.bin", "user.planted"), "<none>");
  EXPECT_EQ(attribute(d / "f.bin", "user.old"), "<none>");
  EXPECT_EQ(attribute(d / "f.bin", "system.posix_acl_access"), "<none>");
}

// The running program's own file is never replaced, whatever name leads to
// it: a copy run from its directory, a hard link to it, a symbolic link that
// started it. Every later run would execute what the data brought.
TEST(ZefunpackReplace, RunningProgramIsNotReplaced) {
  struct {
    std::string started_as, header;
  } cases[] = {{"./zefunpack", "zefunpack"}, {"./zefunpack", "zu"}, {"./run", "zefunpack"}};
  for (const auto& k : cases) {
    temp_dir d;
    std::string own = read_file(prog);
    write_file(d / "zefunpack", own);
    chmod((d / "zefunpack").c_str(), 0755);
    ASSERT_EQ(link((d / "zefunpack").c_str(), (d / "zu").c_str()), 0);
    ASSERT_EQ(symlink("zefunpack", (d / "run").c_str()), 0);
    write_file(d / "in.zef", reference_section(k.header, "not a program"));
    run_result r = run_program(d / k.started_as, {"in.zef"}, {.cwd = d.path});
    EXPECT_EQ(r.status, 4) << k.started_as << " " << k.header;
    EXPECT_EQ(r.err, k.header + ": Name of the running program\n") << k.started_as;
    EXPECT_TRUE(read_file(d / "zefunpack") == own) << k.started_as << " " << k.header;
  }
}

// The table of the run's own files is full once a run has more inputs than
// it holds: an existing file is then refused rather than taken for none of
// the run's own, and a new one is still made.
TEST(ZefunpackReplace, TooManyInputsToTell) {
  temp_dir d;
  mkdir((d / "in").c_str(), 0755);
  for (int k = 0; k < 4100; ++k)
    write_file(d / ("in/" + std::to_string(10000 + k) + ".txt"), "");
  write_file(d / "in/x.zef", reference_section("old.bin", "new") + "\n");
  write_file(d / "in/y.zef", reference_section("new.bin", "new"));
  write_file(d / "old.bin", "old");
  run_result r = run_program(prog, {"in/*"}, {.cwd = d.path, .stdout_path = d / "out.txt"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err.substr(r.err.rfind("No begin line\n") + 14),
            "old.bin: Too many files in this run to check\n");
  EXPECT_EQ(read_file(d / "old.bin"), "old");
  EXPECT_EQ(read_file(d / "new.bin"), "new");
}

// A link among a name's directories is followed only when it belongs to the
// user who runs the decoder or to root: another user's link (in a shared
// directory, or in a user's folder that root decodes in) could put the file
// wherever that user chose. Links of links are judged each; an absolute
// target of a link that may be followed is followed.
TEST(ZefunpackReplace, LinksOfOtherUsersAreNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give links to other users";
  if (std::string why = why_not_as_nobody(prog); !why.empty()) GTEST_SKIP() << why;
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const uid_t them = nobody->pw_uid, stranger = 4242;
  struct {
    const char* what;
    bool as_nobody;
    uid_t docs_owner;
    bool through_hop; // docs leads to hop, a link of nobody's, which leads to real
    bool absolute;    // docs' target is an absolute path
    bool followed;
  } cases[] = {
      {"root's link, run by root", false, 0, false, false, true},
      {"nobody's link, run by root", false, them, false, false, false},
      {"own link, run by nobody", true, them, false, false, true},
      {"root's link, run by nobody", true, 0, false, false, true},
      {"a stranger's link, run by nobody", true, stranger, false, false, false},
      {"root's link to nobody's link, run by root", false, 0, true, false, false},
      {"root's link to an absolute path, run by root", false, 0, false, true, true},
  };
  for (const auto& k : cases) {
    temp_dir d;
    chmod(d.path.c_str(), 0755);
    mkdir((d / "real").c_str(), 0777);
    chmod((d / "real").c_str(), 0777);
    std::string target = k.absolute ? d / "real" : k.through_hop ? "hop" : "real";
    ASSERT_EQ(symlink(target.c_str(), (d / "docs").c_str()), 0);
    ASSERT_EQ(lchown((d / "docs").c_str(), k.docs_owner, 0), 0);
    if (k.through_hop) {
      ASSERT_EQ(symlink("real", (d / "hop").c_str()), 0);
      ASSERT_EQ(lchown((d / "hop").c_str(), them, 0), 0);
    }
    write_file(d / "in.zef", reference_section("docs/zz-job", "job"));
    run_result r = run_program(prog, {"in.zef"}, {.cwd = d.path, .as_nobody = k.as_nobody});
    EXPECT_EQ(r.status, k.followed ? 0 : 4) << k.what;
    EXPECT_EQ(r.err, k.followed ? "" : "docs/zz-job: Link owned by another user\n") << k.what;
    EXPECT_EQ(file_exists(d / "real/zz-job"), k.followed) << k.what;
    EXPECT_TRUE(temp_files(d / "real").empty()) << k.what;
  }
}

} // namespace
