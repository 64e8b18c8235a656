// The long options of zefunpack and "-" for both programs, run as processes
// in a fresh directory: exact output, status and the files left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "fed_program.h"
#include "reference_section.h"
#include "run_program.h"
#include "text_tools.h"

namespace {

// Both programs are run as separate processes from these paths; the cases check only what the
// programs print, their exit status and the files they leave.
const std::string unpack = ZEFUNPACK;
const std::string pack = ZEFPACK;

// A complete section holding the six bytes "hello\n"; --list is expected to report it as "6
// complete a.txt".
const std::string hello = reference_section("a.txt", "hello\n");
// Header and first data line only, and a section without its end line.
std::string first_lines(const std::string& text, int lines) {
  // Each pass finds the next CR LF from at and steps past it, so with lines = 2 the result ends
  // after the header line and the first data line; text must hold at least that many CR LF pairs.
  size_t at = 0;
  while (lines--)
    at = text.find("\r\n", at) + 2;
  return text.substr(0, at);
}
// Of the 100 bytes, only the first data line is kept, and it carries 45 of them: the tables expect
// "45 short" from --list and a c.bin of 45 'c' from a run.
const std::string cut = first_lines(reference_section("c.bin", std::string(100, 'c')), 2);
// Dropping the end line keeps all three data bytes, so a run still writes n.txt with "abc" but
// reports "No end line".
const std::string no_end = replace_all(reference_section("n.txt", "abc"), "end\r\n", "");

// Five sections, the second and fourth of one name.
const std::string mailbox = "From a\n" + reference_section("one.txt", "first\n") + "text\n" +
                            reference_section("two.txt", "2\n") + reference_section("three", "3") +
                            "> quoted\n" + reference_section("two.txt", "again\n") +
                            reference_section("../four", "4");

// The inputs of the tables, written into each fresh directory.
const std::map<std::string, std::string> inputs = {
    {"hello.zef", hello},  {"cut.zef", cut},
    {"noend.zef", no_end}, {"junk.zef", "no section\n"},
    {"mail.box", mailbox}, {"out.zef", reference_section("../x", "x")},
};

// One row of the table below: the arguments, then the exact status, standard output and standard
// error expected.
struct option_case {
  const char* what;
  std::vector<std::string> args;
  int status;
  std::string out, err;
  // Only files the run adds are listed; the loop adds the unchanged inputs itself, so an altered
  // input also fails the case.
  std::map<std::string, std::string> made; // files beside the inputs afterwards
};

TEST(ZefunpackOptions, Table) {
  // Statuses as the rows expect them: 0 success, 1 an input that cannot be opened, 2 a command
  // line refused before any input is read, 3 an incomplete input under --strict, 4 a file not
  // made; 4 wins over 3 when both occur.
  option_case cases[] = {
      {"--list makes nothing and says how each section ends",
       {"--list", "hello.zef", "cut.zef", "noend.zef", "junk.zef", "out.zef"},
       4,
       "Working with hello.zef\n755 6 complete a.txt\nWorking with cut.zef\n755 45 short c.bin\n"
       "Working with noend.zef\n755 3 no end n.txt\nWorking with junk.zef\n"
       "Working with out.zef\n755 1 refused ../x: Name leads outside the current directory\n",
       "No begin line\n",
       {}},
      {"--list --all lists every section in order",
       {"--list", "--all", "mail.box"},
       4,
       "Working with mail.box\n755 6 complete one.txt\n755 2 complete two.txt\n755 1 complete "
       "three\n"
       "755 6 refused two.txt: Made by this run already\n"
       "755 1 refused ../four: Name leads outside the current directory\n",
       "",
       {}},
      {"--all decodes every section: a second of one name and the hostile one are refused",
       {"--all", "mail.box"},
       4,
       "Working with mail.box\n",
       "two.txt: Made by this run already\n../four: Name leads outside the current directory\n",
       {{"one.txt", "first\n"}, {"three", "3"}, {"two.txt", "2\n"}}},
      {"without --all only the first section",
       {"mail.box"},
       0,
       "Working with mail.box\n",
       "",
       {{"one.txt", "first\n"}}},
      {"--strict: no section",
       {"--strict", "junk.zef"},
       3,
       "Working with junk.zef\n",
       "No begin line\n",
       {}},
      {"--strict: cut short",
       {"--strict", "cut.zef"},
       3,
       "Working with cut.zef\nShort file\n",
       "No end line\n",
       {{"c.bin", std::string(45, 'c')}}},
      {"--strict: no end line",
       {"--strict", "noend.zef"},
       3,
       "Working with noend.zef\n",
       "No end line\n",
       {{"n.txt", "abc"}}},
      {"without --strict incomplete inputs are status 0",
       {"junk.zef", "noend.zef"},
       0,
       "Working with junk.zef\nWorking with noend.zef\n",
       "No begin line\nNo end line\n",
       {{"n.txt", "abc"}}},
      {"--strict: a file not made (4) wins over an incomplete input (3)",
       {"--strict", "junk.zef", "out.zef", "hello.zef"},
       4,
       "Working with junk.zef\nWorking with out.zef\nWorking with hello.zef\n",
       "No begin line\n../x: Name leads outside the current directory\n",
       {{"a.txt", "hello\n"}}},
      {"--strict: complete sections are status 0",
       {"--strict", "hello.zef"},
       0,
       "Working with hello.zef\n",
       "",
       {{"a.txt", "hello\n"}}},
      {"an unknown option reads nothing",
       {"--lst", "hello.zef"},
       2,
       "",
       "zefunpack: unknown option '--lst'\nTry 'zefunpack --help' for more information.\n",
       {}},
      {"a value for an option that takes none",
       {"--all=yes", "hello.zef"},
       2,
       "",
       "zefunpack: option '--all' takes no value\nTry 'zefunpack --help' for more information.\n",
       {}},
      {"--directory without its directory",
       {"--directory"},
       2,
       "",
       "zefunpack: option '--directory' needs a directory\nTry 'zefunpack --help' for more "
       "information.\n",
       {}},
      {"--stdout with --list",
       {"--stdout", "--list", "hello.zef"},
       2,
       "",
       "zefunpack: --stdout goes with neither --list nor --directory\nTry 'zefunpack --help' for "
       "more information.\n",
       {}},
      {"options come before the file names: later ones are files",
       {"hello.zef", "--all"},
       1,
       "Working with hello.zef\n",
       "--all: No such file or directory\n",
       {{"a.txt", "hello\n"}}},
      {"-- ends the options", {"--", "--all"}, 1, "", "--all: No such file or directory\n", {}},
      {"a single dash before a name is part of the name",
       {"-x.zef"},
       1,
       "",
       "-x.zef: No such file or directory\n",
       {}},
  };
  for (const option_case& k : cases) {
    temp_dir d;
    // A fresh directory per row, so files made by one row cannot cause "File exists" or a changed
    // snapshot in another.
    write_tree(d.path, inputs);
    run_result r = run_program(unpack, k.args, {.cwd = d.path});
    EXPECT_EQ(r.status, k.status) << k.what;
    EXPECT_EQ(r.out, k.out) << k.what;
    EXPECT_EQ(r.err, k.err) << k.what;
    std::map<std::string, std::string> want = k.made;
    // insert keeps keys already in want, so the expected tree is the made files plus every input
    // exactly as written.
    want.insert(inputs.begin(), inputs.end());
    EXPECT_EQ(snapshot(d.path), want) << k.what;
  }
}

// --list refuses what a run refuses, with the run's own words, and leaves
// everything as it was.
TEST(ZefunpackOptions, ListStatesTheReasonsOfARun) {
  // Each name is placed in the second section of in.zef, together with the reason that both a run
  // and --list must give for refusing it.
  struct {
    std::string name;
    std::string reason;
  } cases[] = {
      {"../x", "Name leads outside the current directory"},
      {"/etc/passwd", "Name leads outside the current directory"},
      {"a\x1b]0;x\x07", "Name holds control characters"},
      {".zefunpack-abc123", "Name of a temporary file"},
      {"dir", "Is a directory"},
      {"link", "Not a regular file"},
      {"nodir/f", "No such file or directory"},
      {"in.zef", "input and output are the same file"},
      {std::string(5000, 'n'), "File name too long"},
  };
  for (const auto& k : cases) {
    temp_dir d;
    // After a section of its own, so that nothing of that one is counted.
    write_tree(d.path, {{"in.zef", reference_section("first", "12345678") +
                                       reference_section(k.name, "data")},
                        {"dir/", ""}});
    // The link points at nothing that exists, so the row named "link" meets a symbolic link rather
    // than a regular file; "dir/" in the tree serves the row named "dir".
    ASSERT_EQ(symlink("elsewhere", (d / "link").c_str()), 0);
    auto before = snapshot(d.path);
    // --list goes first and must leave the snapshot untouched; only then does the real run make
    // "first".
    run_result list = run_program(unpack, {"--list", "--all", "in.zef"}, {.cwd = d.path});
    EXPECT_EQ(snapshot(d.path), before) << k.reason;
    run_result run = run_program(unpack, {"--all", "in.zef"}, {.cwd = d.path});
    // The run may add only the file of the first section, with its eight bytes.
    before["first"] = "12345678";
    EXPECT_EQ(snapshot(d.path), before) << k.reason;
    // The run says it on standard error; the list line ends the same way.
    std::string said = run.err;
    // said is the whole of run.err, such as "../x: Name leads outside the current directory\n",
    // and is reused verbatim as the tail of the list line.
    ASSERT_NE(said.find(": " + k.reason + "\n"), std::string::npos) << k.reason << ": " << said;
    bool too_long = k.reason == "File name too long";
    // The list line gives each section's size: 8 for the first, 4 for the bytes of "data", but 0
    // in the too-long case.
    EXPECT_EQ(list.out, "Working with in.zef\n755 8 complete first\n755 " +
                            std::string(too_long ? "0" : "4") + " refused " + said)
        << k.reason;
    EXPECT_EQ(list.err, "") << k.reason;
    // Both the list and the run end with status 4, since one section is refused either way.
    EXPECT_EQ(list.status, 4) << k.reason;
    EXPECT_EQ(run.status, 4) << k.reason;
  }
}

// A terminal for a program's standard output, opened as a pseudo-terminal.
struct pty {
  // Both stay -1 until opened; terminal stays -1 if any step fails, which the test checks before
  // using it.
  int controller = -1, terminal = -1;
  pty() {
    // O_NOCTTY on both ends keeps the test process from taking the pseudo-terminal as its
    // controlling terminal.
    controller = posix_openpt(O_RDWR | O_NOCTTY);
    if (controller >= 0 && grantpt(controller) == 0 && unlockpt(controller) == 0)
      terminal = open(ptsname(controller), O_RDWR | O_NOCTTY);
  }
  ~pty() {
    // Only descriptors that were opened are closed, so a failed setup leaves nothing to release.
    if (terminal >= 0) close(terminal);
    if (controller >= 0) close(controller);
  }
};

TEST(ZefunpackOptions, StdoutTakesTheBytesOnly) {
  std::string data = random_bytes(5000, 3);
  temp_dir d;
  write_tree(d.path, {{"x.zef", reference_section("x.bin", data)}, {"cut.zef", cut}});
  run_result r = run_program(unpack, {"--stdout", "x.zef", "cut.zef"}, {.cwd = d.path});
  EXPECT_EQ(r.status, 0);
  // Compared with EXPECT_TRUE so that a mismatch prints the size instead of 5000 random bytes.
  EXPECT_TRUE(r.out == data + std::string(45, 'c'))
      << "standard output: " << r.out.size() << " bytes";
  // With --stdout the progress lines move to standard error, leaving standard output for the
  // decoded bytes alone; the cut input still adds its 45 bytes.
  EXPECT_EQ(r.err, "Working with x.zef\nWorking with cut.zef\nShort file\nNo end line\n");
  EXPECT_FALSE(file_exists(d / "x.bin"));
  EXPECT_FALSE(file_exists(d / "c.bin"));

  // From standard input, "-", and every section of it.
  r = run_program(unpack, {"--stdout", "--all", "-"}, {.cwd = d.path, .stdin_data = mailbox});
  EXPECT_EQ(r.status, 0);
  // Every section's bytes follow one another with no separator, including the second two.txt and
  // ../four, which are refused only when written as files; "-" gets no "Working with" line.
  EXPECT_EQ(r.out, "first\n2\n3again\n4");
  EXPECT_EQ(r.err, "");

  // A full standard output ends the run: the bytes have nowhere to go.
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  r = run_program(unpack, {"--stdout", "x.zef", "cut.zef"}, {.cwd = d.path, .stdout_fd = full});
  close(full);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "Working with x.zef\nstdout: No space left on device\n");

  // Appending to its own input would never end.
  int fd = open((d / "x.zef").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  r = run_program(unpack, {"--stdout", "x.zef"}, {.cwd = d.path, .stdout_fd = fd});
  close(fd);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "Working with x.zef\nx.zef: input and output are the same file\n");
  EXPECT_EQ(read_file(d / "x.zef"), reference_section("x.bin", data));
}

TEST(ZefunpackOptions, StdoutRefusesATerminal) {
  pty t;
  ASSERT_GE(t.terminal, 0) << "no pseudo-terminal";
  temp_dir d;
  write_tree(d.path, {{"x.zef", hello}});
  run_result r =
      run_program(unpack, {"--stdout", "x.zef"}, {.cwd = d.path, .stdout_fd = t.terminal});
  // Status 2 and the usage hint, as for other command-line errors, and no file is written.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zefunpack: --stdout: standard output is a terminal\nTry 'zefunpack --help' for "
                   "more information.\n");
  EXPECT_EQ(snapshot(d.path), (std::map<std::string, std::string>{{"x.zef", hello}}));
}

TEST(ZefunpackOptions, DirectoryHoldsTheFiles) {
  struct {
    const char* what;
    std::string name;
    int status;
    std::string err;
    // A null made means the name is refused and nothing appears under real/.
    const char* made; // beneath out/, or null
  } cases[] = {
      {"a plain name", "a.txt", 0, "", "a.txt"},
      {"a subdirectory of DIR", "sub/b.txt", 0, "", "sub/b.txt"},
      {"climbing out of DIR", "../c.txt", 4, "../c.txt: Name leads outside the current directory\n",
       nullptr},
      {"climbing out from beneath", "sub/../../c.txt", 4,
       "sub/../../c.txt: Name leads outside the current directory\n", nullptr},
      {"absolute", "/tmp/c.txt", 4, "/tmp/c.txt: Name leads outside the current directory\n",
       nullptr},
      {"a name of the current directory only", "only-here/d.txt", 4,
       "only-here/d.txt: No such file or directory\n", nullptr},
  };
  for (const auto& k : cases) {
    // out is reached through a link; the files go to the directory it leads to.
    temp_dir d;
    write_tree(
        d.path,
        {{"in.zef", reference_section(k.name, "data")}, {"real/sub/", ""}, {"only-here/", ""}});
    // out is a link to real, so real/ is where files show up; only-here/ exists only in the
    // current directory, not beneath DIR.
    ASSERT_EQ(symlink("real", (d / "out").c_str()), 0);
    auto before = snapshot(d.path);
    run_result r = run_program(unpack, {"--directory=out", "in.zef"}, {.cwd = d.path});
    EXPECT_EQ(r.status, k.status) << k.what;
    EXPECT_EQ(r.out, "Working with in.zef\n") << k.what;
    EXPECT_EQ(r.err, k.err) << k.what;
    if (k.made) {
      before[std::string("real/") + k.made] = "data";
      // A second run through the real name must also succeed; it writes the same file with the
      // same bytes, so the snapshot holds a single new entry.
      run_result again = run_program(unpack, {"--directory", "real", "in.zef"}, {.cwd = d.path});
      EXPECT_EQ(again.status, 0) << k.what;
    }
    EXPECT_EQ(snapshot(d.path), before) << k.what;
  }

  temp_dir d;
  write_tree(d.path, {{"in.zef", hello}, {"file", ""}});
  // A missing or non-directory DIR is refused before any input is read: status 2 and no "Working
  // with" line.
  run_result r = run_program(unpack, {"--directory=none", "in.zef"}, {.cwd = d.path});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "none: No such file or directory\n");
  r = run_program(unpack, {"--directory=file", "in.zef"}, {.cwd = d.path});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "file: Not a directory\n");
}

// A link inside DIR that leads out of it is judged as in the current
// directory: followed when it is the user's or root's, refused when another
// user put it there.
TEST(ZefunpackOptions, DirectoryJudgesTheLinksInsideIt) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give links to other users";
  // A second account is needed as the link owner; the test fails rather than skips if it is
  // absent.
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  struct {
    const char* what;
    uid_t owner;
    bool followed;
  } cases[] = {
      {"root's link", 0, true},
      {"nobody's link", nobody->pw_uid, false},
  };
  for (const auto& k : cases) {
    temp_dir d;
    write_tree(
        d.path,
        {{"in.zef", reference_section("out/f.txt", "data")}, {"dir/", ""}, {"elsewhere/", ""}});
    // The link inside dir points to ../elsewhere, out of DIR; the section's name out/f.txt goes
    // through it.
    ASSERT_EQ(symlink("../elsewhere", (d / "dir/out").c_str()), 0);
    // lchown changes the owner of the link itself, not of elsewhere.
    ASSERT_EQ(lchown((d / "dir/out").c_str(), k.owner, 0), 0);
    run_result r = run_program(unpack, {"--directory=dir", "in.zef"}, {.cwd = d.path});
    EXPECT_EQ(r.status, k.followed ? 0 : 4) << k.what;
    EXPECT_EQ(r.err, k.followed ? "" : "out/f.txt: Link owned by another user\n") << k.what;
    EXPECT_EQ(file_exists(d / "elsewhere/f.txt"), k.followed) << k.what;
  }
}

TEST(ZefunpackOptions, NoClobberKeepsWhatIsThere) {
  temp_dir d;
  write_tree(d.path, {{"one.zef", reference_section("a.txt", "new")},
                      {"two.zef", reference_section("b.txt", "new")},
                      {"a.txt", "old"}});
  // c.txt is a link to nothing; --no-clobber still counts it as existing, so three.zef is refused.
  ASSERT_EQ(symlink("nowhere", (d / "c.txt").c_str()), 0);
  write_file(d / "three.zef", reference_section("c.txt", "new"));
  run_result r =
      run_program(unpack, {"--no-clobber", "one.zef", "two.zef", "three.zef"}, {.cwd = d.path});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, "Working with one.zef\nWorking with two.zef\nWorking with three.zef\n");
  EXPECT_EQ(r.err, "a.txt: File exists\nc.txt: File exists\n");
  EXPECT_EQ(read_file(d / "a.txt"), "old");
  // b.txt had no file in the way and is made; the status is 4 because the other two were refused.
  EXPECT_EQ(read_file(d / "b.txt"), "new");
  // --list says so too, and changes nothing.
  r = run_program(unpack, {"--no-clobber", "--list", "one.zef"}, {.cwd = d.path});
  // The list line gives the section's three bytes and the same reason, with the same status 4.
  EXPECT_EQ(r.out, "Working with one.zef\n755 3 refused a.txt: File exists\n");
  EXPECT_EQ(r.status, 4);
}

// A file that appears at the name while the section is decoded is kept
// too: the decoded file is put in place only where nothing is.
TEST(ZefunpackOptions, NoClobberKeepsAFileThatAppearsMeanwhile) {
  temp_dir d;
  // The data is large enough that the run is still decoding after half of it has been fed.
  std::string data = random_bytes(200000, 7);
  section_parts s = split_section(reference_section("f.bin", data));
  // With no file names, the program reads the section from the standard input fed below.
  fed_program dec = start_fed(unpack, {"--no-clobber"}, {.cwd = d.path});
  feed(dec, s.head + s.data.substr(0, 100000));
  // A name beginning ".zefunpack-" shows decoding has begun into a temporary file; only then is
  // the competing file planted.
  ASSERT_TRUE(wait_for_names(d.path, ".zefunpack-", 1));
  write_file(d / "f.bin", "planted");
  feed(dec, s.data.substr(100000) + s.tail);
  run_result r = finish_fed(dec);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "f.bin: File exists\n");
  // The temporary file is gone and the planted content survives untouched.
  EXPECT_EQ(snapshot(d.path), (std::map<std::string, std::string>{{"f.bin", "planted"}}));
}

// "-" is standard input for both programs; a remote name is a name,
// whatever it looks like.
TEST(Dash, IsStandardInputAndOutput) {
  temp_dir d;
  write_file(d / "in.bin", "payload");
  struct {
    std::vector<std::string> args;
    std::string stdin_data;
    std::string out;
    // Set only where the third argument names a file; that row's standard output stays empty.
    const char* file; // the section written there instead of standard output
  } cases[] = {
      {{"-", "n.bin", "-"}, "payload", reference_section("n.bin", "payload"), nullptr},
      {{"in.bin", "-", "-"}, "", reference_section("-", "payload"), nullptr},
      {{"in.bin", "--x", "-"}, "", reference_section("--x", "payload"), nullptr},
      {{"-", "n.bin", "s.zef"}, "payload", "", "s.zef"},
      {{"--", "-h"}, "payload", reference_section("-h", "payload"), nullptr},
      {{"--", "in.bin", "--", "-"}, "", reference_section("--", "payload"), nullptr},
  };
  // In the last two rows the leading "--" is consumed, so "-h" and a later "--" become remote
  // names rather than options.
  for (const auto& k : cases) {
    run_result r = run_program(pack, k.args, {.cwd = d.path, .stdin_data = k.stdin_data});
    // Rows are labelled by their second argument, which differs between most of them.
    EXPECT_EQ(r.status, 0) << k.args[1];
    EXPECT_EQ(r.err, "") << k.args[1];
    EXPECT_EQ(r.out, k.out) << k.args[1];
    if (k.file) {
      EXPECT_EQ(read_file(d / k.file), reference_section("n.bin", "payload"));
    }
  }
  // No row writes a file called "-": as the third argument it means standard output.
  EXPECT_FALSE(file_exists(d / "-"));

  // zefunpack: "-" among the files, and a second "-" reads on.
  write_file(d / "f.zef", reference_section("f.txt", "F"));
  // The second "-" finds standard input already read to its end, giving "No begin line" on
  // standard error, yet status 0 without --strict.
  run_result r = run_program(unpack, {"--all", "f.zef", "-", "-"},
                             {.cwd = d.path, .stdin_data = reference_section("s.txt", "S")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Working with f.zef\n");
  EXPECT_EQ(r.err, "No begin line\n");
  EXPECT_EQ(read_file(d / "f.txt"), "F");
  EXPECT_EQ(read_file(d / "s.txt"), "S");
}

} // namespace
