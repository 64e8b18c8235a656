// zefunpack run as a process in a fresh directory: exact standard output,
// standard error, exit status and the files left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "reference_section.h"
#include "run_program.h"
#include "text_tools.h"

namespace {

const std::string prog = ZEFUNPACK;
const std::string help = "Program performs zefunpack on files.\nTo use type " + prog +
                         " <file names>\nWhen activated without arguments uses standart input\n"
                         "Wild card are SUPPORTED\n";

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Decodes text from standard input in the fresh directory d.
run_result unpack_stdin(const temp_dir& d, const std::string& text) {
  return run_program(prog, {}, {.cwd = d.path, .stdin_data = text});
}

// Applies f to every data line (between the header and the zero-count line)
// of a section with LF line ends.
template <class F> std::string map_data_lines(const std::string& lf_text, F f) {
  std::string out;
  bool in_data = false;
  size_t at = 0;
  while (at < lf_text.size()) {
    size_t nl = lf_text.find('\n', at);
    std::string line = lf_text.substr(at, nl - at);
    at = nl + 1;
    bool data = in_data && line != "`";
    if (line.rfind("begin ", 0) == 0) in_data = true;
    if (line == "`") in_data = false;
    out += data ? f(line) : line + "\n";
  }
  return out;
}

TEST(Zefunpack, DecodesAKnownSection) {
  temp_dir d;
  run_result r = unpack_stdin(d, "begin 644 X\r\n#86)C\r\n`\r\nend\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(d / "X"), "abc");
}

TEST(Zefunpack, SurvivesTransitDamage) {
  std::string data = random_bytes(4000, 5) + std::string(200, '\0') + "tail";
  std::string clean = reference_section("f.bin", data);
  std::string lf = replace_all(clean, "\r\n", "\n");
  struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"clean", clean},
      {"LF only", lf},
      {"CR anywhere", replace_all(replace_all(clean, "M", "M\r"), "\n", "\r\r\n")},
      {"blanks for zero, trailing blanks stripped",
       map_data_lines(lf,
                      [](std::string l) {
                        std::replace(l.begin(), l.end(), '`', ' ');
                        return l.substr(0, l.find_last_not_of(' ') + 1) + "\n";
                      })},
      {"mail around the section",
       "From: a@b\nSubject: file\n\nbegin here we go\n" + lf + "-- \nsignature\nend\n"},
      {"empty lines between data lines",
       map_data_lines(lf, [](const std::string& l) { return l + "\n\n"; })},
      {"text after the groups", map_data_lines(lf,
                                               [](const std::string& l) {
                                                 return l + "trailing words " +
                                                        std::string(300, 'x') + "\n";
                                               })},
      {"Ctrl-Z after the section", clean + "\x1a"
                                           "begin 644 other\n"},
  };
  for (auto& k : cases) {
    temp_dir d;
    run_result r = unpack_stdin(d, k.text);
    EXPECT_EQ(r.status, 0) << k.what;
    EXPECT_EQ(r.out, "") << k.what;
    EXPECT_EQ(r.err, "") << k.what;
    EXPECT_EQ(read_file(d / "f.bin"), data) << k.what;
    EXPECT_EQ(files_in(d.path), std::vector<std::string>{"f.bin"}) << k.what;
  }
}

TEST(Zefunpack, TrailerCheck) {
  struct {
    std::string tail, out, err;
  } cases[] = {
      {"end\r\n", "", ""},
      {"end\n", "", ""},
      {"end\r\r\n", "", ""},
      {"end\r\n\x1a", "", ""},
      {"end", "", "No end line\n"}, // the trailer line must end
      {"end \n", "", "No end line\n"},
      {"END\n", "", "No end line\n"},
      {"\nend\n", "", "No end line\n"},
      {"", "", "No end line\n"},
  };
  for (auto& k : cases) {
    temp_dir d;
    run_result r = unpack_stdin(d, "begin 644 f\n#86)C\n`\n" + k.tail);
    EXPECT_EQ(r.status, 0) << k.tail;
    EXPECT_EQ(r.out, k.out) << k.tail;
    EXPECT_EQ(r.err, k.err) << k.tail;
    EXPECT_EQ(read_file(d / "f"), "abc") << k.tail; // the file is complete either way
  }
}

// A line that is exactly "end" where a data line may stand ends the data and
// is the trailer: a section whose zero-count line was lost in transit loses
// no byte and gains no garbage from the "end" line or the mail after it.
TEST(Zefunpack, LostZeroCountLine) {
  std::string data = random_bytes(4000, 3);
  std::string clean = reference_section("f", data);
  std::string crlf = replace_all(clean, "\r\n`\r\nend\r\n", "\r\nend\r\n-- \r\nsig\r\n");
  ASSERT_NE(crlf, clean);
  std::string lf = replace_all(crlf, "\r\n", "\n");
  struct {
    const char* what;
    std::string text, err;
  } cases[] = {
      {"CR LF", crlf, ""},
      {"LF", lf, ""},
      {"an empty line where the zero-count line was", replace_all(lf, "\nend\n", "\n\nend\n"), ""},
      {"the last line, without its line feed", lf.substr(0, lf.find("\nend\n") + 4),
       "No end line\n"},
  };
  for (auto& k : cases) {
    temp_dir d;
    run_result r = unpack_stdin(d, k.text);
    EXPECT_EQ(r.status, 0) << k.what;
    EXPECT_EQ(r.out, "") << k.what;
    EXPECT_EQ(r.err, k.err) << k.what;
    EXPECT_EQ(read_file(d / "f"), data) << k.what;
  }
  // Only the whole line "end": "ends" and "end " are data lines as before.
  for (std::string line : {"ends", "end "}) {
    temp_dir d;
    run_result r = unpack_stdin(d, "begin 644 f\n" + line + "\n`\nend\n");
    EXPECT_EQ(r.err, "") << line;
    EXPECT_EQ(read_file(d / "f").size(), 5u) << line;
  }
}

TEST(Zefunpack, InputEndingEarly) {
  struct {
    std::string text, file;
  } cases[] = {
      {"begin 644 f\n", ""},
      {"begin 644 f\n#86)C\n", "abc"},
      {"begin 644 f\n#86)C", "abc"},             // last line without line feed
      {"begin 644 f\n#86)C\x1a`\nend\n", "abc"}, // Ctrl-Z ends the input
      {"begin 644 f\n#86)C\n\n\n", "abc"},
  };
  for (auto& k : cases) {
    temp_dir d;
    run_result r = unpack_stdin(d, k.text);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Short file\n") << k.text;
    EXPECT_EQ(r.err, "No end line\n") << k.text;
    EXPECT_EQ(read_file(d / "f"), k.file) << k.text;
  }
}

TEST(Zefunpack, OnlyRealHeaderLinesStartASection) {
  const std::string real = "begin 644 g\n#86)C\n`\nend\n";
  for (std::string fake : {"Begin 644 f\n", " begin 644 f\n", "begin\t644 f\n", "begin here\n",
                           "begin 644\n", "begin 9 f\n", "begins 644 f\n"}) {
    temp_dir d;
    run_result r = unpack_stdin(d, fake + real);
    EXPECT_EQ(r.err, "") << fake;
    EXPECT_EQ(files_in(d.path), std::vector<std::string>{"g"}) << fake;
    EXPECT_EQ(read_file(d / "g"), "abc");

    temp_dir e;
    r = unpack_stdin(e, fake);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "No begin line\n") << fake;
    EXPECT_TRUE(files_in(e.path).empty()) << fake;
  }
}

// A "begin" line that the input ends inside (Ctrl-Z, or no line end at all)
// is no header: a file of the name as far as it got is neither created nor
// truncated.
TEST(Zefunpack, HeaderLineCutShortIsNoHeader) {
  for (std::string text : {"begin 644 notes\x1a.txt\r\n#86)C\r\n`\r\nend\r\n", "begin 644 notes",
                           "begin 644 notes\r"}) {
    temp_dir d;
    write_file(d / "notes", "mine");
    run_result r = unpack_stdin(d, text);
    EXPECT_EQ(r.status, 0) << text;
    EXPECT_EQ(r.out, "") << text;
    EXPECT_EQ(r.err, "No begin line\n") << text;
    EXPECT_EQ(files_in(d.path), std::vector<std::string>{"notes"}) << text;
    EXPECT_EQ(read_file(d / "notes"), "mine") << text;
  }
}

TEST(Zefunpack, DecodesOnlyTheFirstSection) {
  temp_dir d;
  run_result r = unpack_stdin(d, reference_section("one", "first") + reference_section("two", "2"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files_in(d.path), std::vector<std::string>{"one"});
  EXPECT_EQ(read_file(d / "one"), "first");
}

TEST(Zefunpack, HeaderWithModeZeroAndExtraWords) {
  temp_dir d;
  run_result r = unpack_stdin(d, "begin 0 name and more words\n#86)C\n`\nend\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files_in(d.path), std::vector<std::string>{"name"});
}

// The groups of data as one string, without count characters.
std::string groups_of(const std::string& data) {
  std::string s, lf = replace_all(reference_section("x", data), "\r\n", "\n");
  map_data_lines(lf, [&](const std::string& l) { return s += l.substr(1), std::string(); });
  return s;
}

TEST(Zefunpack, CountsAboveFortyFive) {
  std::string data = random_bytes(63, 9);
  std::string g = groups_of(data); // 84 characters
  ASSERT_EQ(g.size(), 84u);
  struct {
    std::string line, file;
  } cases[] = {
      {"_" + g, data},
      {"_" + g + "and trailing text", data},
      {"_" + g.substr(0, 40), data.substr(0, 30) + std::string(33, '\0')}, // restored as blanks
      {"_", std::string(63, '\0')},
      {"Z" + g.substr(0, 80), data.substr(0, 58)},
  };
  for (auto& k : cases) {
    temp_dir d;
    run_result r = unpack_stdin(d, "begin 644 f\n" + k.line + "\n`\nend\n");
    EXPECT_EQ(r.err, "") << k.line;
    EXPECT_EQ(read_file(d / "f"), k.file) << k.line;
  }
}

TEST(Zefunpack, StrippedBlanksAndOddCharacters) {
  struct {
    std::string line, file;
  } cases[] = {
      {"#", std::string(3, '\0')},
      {"#86", std::string("a`\0", 3)},               // "86" and two blanks
      {std::string("#\0\0\0\0", 5), "\x82\x08\x20"}, // zero bytes are data, not line ends
      {"!80``", "a"},
      {"!8", "`"}, // restored "8   " gives 0x60
      {"#86)Czzzz", "abc"},
  };
  for (auto& k : cases) {
    temp_dir d;
    run_result r = unpack_stdin(d, "begin 644 f\n" + k.line + "\n`\nend\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(d / "f"), k.file) << k.line;
  }
  // A line holding a single blank is a zero-count line.
  temp_dir d;
  run_result r = unpack_stdin(d, "begin 644 f\n#86)C\n \n#86)C\n`\nend\n");
  EXPECT_EQ(r.err, "No end line\n");
  EXPECT_EQ(read_file(d / "f"), "abc");
}

TEST(Zefunpack, LongLinesAreNeverSplit) {
  std::string long_junk(5000, 'M');
  std::string hidden_header(100, 'x');
  hidden_header += "begin 644 evil\n";
  std::string data = random_bytes(90, 2);
  std::string lf = replace_all(reference_section("f", data), "\r\n", "\n");
  // Every data line carries a long tail that itself looks like data.
  std::string tails = map_data_lines(lf, [](const std::string& l) {
    return l + std::string(200, '`') + "M" + std::string(60, '!') + "\n";
  });
  temp_dir d;
  run_result r = unpack_stdin(d, long_junk + "\n" + hidden_header + tails);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files_in(d.path), std::vector<std::string>{"f"});
  EXPECT_EQ(read_file(d / "f"), data);
}

TEST(Zefunpack, LongNamesAreReportedNotCut) {
  std::string too_long_for_system(300, 'n'); // longer than a file name may be
  std::string too_long_for_buffer(5000, 'p');
  temp_dir d;
  run_result r = unpack_stdin(d, "begin 644 " + too_long_for_system + "\n#86)C\n`\nend\n");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, too_long_for_system + ": File name too long\n");
  r = unpack_stdin(d, "begin 644 " + too_long_for_buffer + "\n#86)C\n`\nend\n");
  EXPECT_EQ(r.status, 4);
  // The message shows that the name was cut where the decoder stopped reading.
  EXPECT_EQ(r.err, too_long_for_buffer.substr(0, 4095) + "...: File name too long\n");
  EXPECT_TRUE(files_in(d.path).empty());
}

TEST(Zefunpack, WildcardsWithADirectoryPrefix) {
  temp_dir d;
  std::filesystem::create_directories(d / "in/sub.zef");
  for (std::string n : {"b.zef", "a.zef", ".hidden.zef", "c.txt"})
    write_file(d / ("in/" + n), reference_section("out-" + n, "data of " + n));
  chmod((d / "in/b.zef").c_str(), 0444);
  write_file(d / "x1.zef", reference_section("out-x1", "x"));
  write_file(d / "x22.zef", reference_section("out-x22", "y"));

  run_result r = run_program(prog, {"in/*.zef", "x?.zef"}, {.cwd = d.path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Working with in/.hidden.zef\nWorking with in/a.zef\n"
                   "Working with in/b.zef\nWorking with x1.zef\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(d / "out-a.zef"), "data of a.zef");
  EXPECT_EQ(read_file(d / "out-.hidden.zef"), "data of .hidden.zef");
  EXPECT_TRUE(file_exists(d / "out-b.zef"));
  EXPECT_FALSE(file_exists(d / "out-c.txt"));
  EXPECT_FALSE(file_exists(d / "out-x22"));
}

TEST(Zefunpack, ArgumentsThatMatchNothingEndTheRun) {
  struct {
    std::vector<std::string> args;
    std::string out, err;
  } cases[] = {
      {{"a.zef", "nope*.zef", "b.zef"},
       "Working with a.zef\n",
       "nope*.zef: No such file or directory\n"},
      {{"missing", "a.zef"}, "", "missing: No such file or directory\n"},
      {{"sub"}, "", "sub: Is a directory\n"},
      {{"s*"}, "", "s*: No such file or directory\n"}, // only a directory fits
      {{"nodir/*.zef"}, "", "nodir/*.zef: No such file or directory\n"},
      {{"-h", "a.zef"}, "", "-h: No such file or directory\n"},
      {{"-H"}, "", "-H: No such file or directory\n"},
      {{"--", "--help", "a.zef"}, "", "--help: No such file or directory\n"},
  };
  for (auto& k : cases) {
    temp_dir d;
    std::filesystem::create_directory(d / "sub");
    write_file(d / "a.zef", reference_section("a.out", "A"));
    write_file(d / "b.zef", reference_section("b.out", "B"));
    run_result r = run_program(prog, k.args, {.cwd = d.path});
    EXPECT_EQ(r.status, 1) << k.args[0];
    EXPECT_EQ(r.out, k.out) << k.args[0];
    EXPECT_EQ(r.err, k.err) << k.args[0];
    EXPECT_FALSE(file_exists(d / "b.out"));
  }
}

TEST(Zefunpack, HelpAndVersionSwitches) {
  for (std::string sw : {"-?", "-h", "/?", "/h", "--version"}) {
    run_result r = run_program(prog, {sw});
    EXPECT_EQ(r.status, 0) << sw;
    EXPECT_EQ(r.out, sw == "--version" ? "zefunpack " ZEF_VERSION "\n" : help) << sw;
    EXPECT_EQ(r.err, "") << sw;
  }
  // --help, also among other options and before file names, adds every
  // option and the exit statuses.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--help"}, {"--all", "--help", "x"}}) {
    run_result r = run_program(prog, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, help.size()), help);
    for (const char* option : {"--list", "--stdout", "--directory=DIR", "--no-clobber", "--all",
                               "--strict", "Exit status: 0 ", "3 incomplete"})
      EXPECT_NE(r.out.find(option), std::string::npos) << option;
    EXPECT_EQ(r.err, "");
  }
}

// Files that a run creates are not inputs of that run: the matches are
// those of the directory when the argument's search starts.
TEST(Zefunpack, WildcardMatchesAreListedWhenTheSearchStarts) {
  temp_dir d;
  std::string inner = reference_section("c.out", "from the created file");
  write_file(d / "a.zef", reference_section("b.zef", inner));
  write_file(d / "c.zef", reference_section("d.out", "D"));
  run_result r = run_program(prog, {"*.zef"}, {.cwd = d.path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Working with a.zef\nWorking with c.zef\n");
  EXPECT_EQ(read_file(d / "b.zef"), inner);
  EXPECT_FALSE(file_exists(d / "c.out"));
  EXPECT_EQ(read_file(d / "d.out"), "D");
}

// A closed standard descriptor would be handed to the decoded file, and a
// message meant for it would land in the file. The decoded bytes must be
// exactly the section's, whichever descriptors are closed.
TEST(Zefunpack, ClosedStandardDescriptorsNeverTakeMessages) {
  std::string data = random_bytes(200, 9);
  std::string section = reference_section("out.bin", data);
  std::string no_end = section.substr(0, section.rfind("end"));   // "No end line"
  std::string short_file = section.substr(0, section.rfind("`")); // "Short file"
  struct {
    std::string text;
    bool as_argument;
    unsigned closed; // bit k: descriptor k
  } cases[] = {
      {no_end, false, 4},    {no_end, true, 4},     {no_end, true, 1 | 4}, {short_file, false, 2},
      {short_file, true, 2}, {short_file, true, 7}, {section, true, 7},
  };
  for (auto& k : cases) {
    temp_dir d;
    write_file(d / "in.zef", k.text);
    run_program(
        prog, k.as_argument ? std::vector<std::string>{"in.zef"} : std::vector<std::string>{},
        {.cwd = d.path, .stdin_path = k.as_argument ? "" : d / "in.zef", .closed_std = k.closed});
    EXPECT_EQ(read_file(d / "out.bin"), data) << k.closed << k.as_argument;
  }
}

TEST(Zefunpack, ProblemsInOneInputDoNotStopTheNext) {
  temp_dir d;
  write_file(d / "1.txt", "no section here\n");
  write_file(d / "2.txt", "begin 644 short\n#86)C\n");
  write_file(d / "3.txt", "begin 644 nodir/x\n#86)C\n`\nend\n");
  write_file(d / "4.txt", reference_section("good", "fine"));
  run_result r = run_program(prog, {"*.txt"}, {.cwd = d.path});
  EXPECT_EQ(r.status, 4); // 3.txt: its file was not made
  EXPECT_EQ(r.out, "Working with 1.txt\nWorking with 2.txt\nShort file\n"
                   "Working with 3.txt\nWorking with 4.txt\n");
  EXPECT_EQ(r.err, "No begin line\nNo end line\nnodir/x: No such file or directory\n");
  EXPECT_EQ(read_file(d / "good"), "fine");
}

TEST(Zefunpack, WriteErrorsSetStatusFourAndTheRunGoesOn) {
  // Files may grow to 1000 bytes: writing the decoded file fails with EFBIG
  // when it is closed; the messages stay far below the limit. The file of
  // that name stays as it was, and no temporary file is left.
  temp_dir d;
  write_file(d / "1.zef", reference_section("big.bin", random_bytes(5000, 1)));
  write_file(d / "2.zef", reference_section("ok.bin", "ok"));
  write_file(d / "big.bin", "the file as it was");
  auto want = snapshot(d.path);
  want["ok.bin"] = "ok";
  run_result r = run_program(prog, {"1.zef", "2.zef"}, {.cwd = d.path, .file_size_limit = 1000});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, "Working with 1.zef\nWorking with 2.zef\n");
  EXPECT_EQ(r.err, "big.bin: File too large\n");
  EXPECT_EQ(snapshot(d.path), want);
}

// A header name is the sender's: names that leave the current directory or
// hold control characters are refused, nothing is created, the run goes on
// and ends with status 4. Each name is shown with its control bytes as "?".
TEST(Zefunpack, RefusedNames) {
  struct {
    std::string name, err;
  } cases[] = {
      {"/dev/full", "/dev/full: Name leads outside the current directory\n"},
      {"/tmp/x.bin", "/tmp/x.bin: Name leads outside the current directory\n"},
      {"../up.bin", "../up.bin: Name leads outside the current directory\n"},
      {"..", "..: Name leads outside the current directory\n"},
      {"sub/../../up.bin", "sub/../../up.bin: Name leads outside the current directory\n"},
      {"sub/..", "sub/..: Name leads outside the current directory\n"},
      {"a\x1b[2Jb", "a?[2Jb: Name holds control characters\n"},
      {"bell\x07\x7f", "bell??: Name holds control characters\n"},
      // A zero byte does not end the name: ".profile" is not what was shown.
      {std::string(".profile\0.txt", 13), ".profile?.txt: Name holds control characters\n"},
  };
  for (auto& k : cases) {
    temp_dir d;
    std::filesystem::create_directory(d / "sub");
    write_file(d / "1.zef", reference_section(k.name, "lost"));
    write_file(d / "2.zef", reference_section("ok.bin", "ok"));
    run_result r = run_program(prog, {"1.zef", "2.zef"}, {.cwd = d.path});
    EXPECT_EQ(r.status, 4) << k.name;
    EXPECT_EQ(r.out, "Working with 1.zef\nWorking with 2.zef\n") << k.name;
    EXPECT_EQ(r.err, k.err) << k.name;
    EXPECT_EQ(files_in(d.path), (std::vector<std::string>{"1.zef", "2.zef", "ok.bin", "sub"}))
        << k.name;
    EXPECT_TRUE(files_in(d / "sub").empty()) << k.name;
  }
  // Names that stay inside are decoded: dots that are no "..", a directory.
  for (std::string name : {"sub/x.bin", "./x.bin", "...", "..x", "x..", "sub/./x.bin"}) {
    temp_dir d;
    std::filesystem::create_directory(d / "sub");
    run_result r = unpack_stdin(d, reference_section(name, "kept"));
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.err, "") << name;
    EXPECT_EQ(read_file(d / name), "kept") << name;
  }
}

// Names of inputs are data too: a matched file whose name holds a line feed
// and an escape sequence is shown with "?" in "Working with" and in reports.
TEST(Zefunpack, ControlBytesOfInputNamesShownAsQuestionMarks) {
  temp_dir d;
  std::string odd = "a\nb\x1b]0;title\x07.zef";
  write_file(d / odd, "begin 644 nodir/x\n#86)C\n`\nend\n");
  run_result r = run_program(prog, {"a*.zef", "c\x1b[1m"}, {.cwd = d.path});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Working with a?b?]0;title?.zef\n");
  EXPECT_EQ(r.err, "nodir/x: No such file or directory\nc?[1m: No such file or directory\n");
}

// Characters that drive a terminal without being control bytes: C1 controls
// (raw and as UTF-8) and bidirectional controls. Such names are not refused
// (the bytes are printable in some code pages); each is shown as one "?".
TEST(Zefunpack, TerminalControlsInNamesShownAsQuestionMarks) {
  // UTF-8 controls are refused as control characters; single bytes
  // 0x80-0x9F (a code page's letters) are created, and shown masked.
  const std::string refused = ": Name holds control characters\n";
  const std::string missing = ": No such file or directory\n";
  struct {
    std::string name, shown, why;
  } cases[] = {
      {"a\x9b"
       "2Jb",
       "a?2Jb", missing}, // CSI as one byte
      {"a\xc2\x9b"
       "2Jb",
       "a?2Jb", refused},                    // CSI as UTF-8
      {"a\xc2\x80\xc2\x9f", "a??", refused}, // both ends of the C1 range
      {"txt\xe2\x80\xae"
       "exe.bin",
       "txt?exe.bin", refused}, // right-to-left override
      {"a\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9", "a???", refused},
      {"a\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f", "a???", refused},
      {"caf\xc3\xa9\xe2\x80\xaf", "caf\xc3\xa9\xe2\x80\xaf",
       missing},                               // printable, shown as they are
      {"caf\xe9\xa0", "caf\xe9\xa0", missing}, // Latin-1 bytes outside 0x80-0x9F
      {"\xe2\x80", "\xe2?", missing},          // a cut sequence: 0x80 stands alone
  };
  for (auto& k : cases) {
    temp_dir d;
    write_file(d / ("in" + k.name), reference_section("nodir/" + k.name, "x"));
    run_result r = run_program(prog, {"in*"}, {.cwd = d.path});
    EXPECT_EQ(r.status, 4) << k.shown;
    EXPECT_EQ(r.out, "Working with in" + k.shown + "\n") << k.shown;
    EXPECT_EQ(r.err, "nodir/" + k.shown + k.why) << k.shown;
  }
}

// A decoded file that is where standard output or error goes would take the
// program's messages into its bytes; such a header is refused and the run
// goes on.
TEST(Zefunpack, NeverDecodesIntoItsOwnMessages) {
  std::string cut = reference_section("photo.jpg", random_bytes(500, 4));
  cut = cut.substr(0, cut.rfind("`")); // "Short file" on standard output
  struct {
    const char* what;
    std::string header, out_file, err_file;
  } cases[] = {
      {"standard output", "photo.jpg", "photo.jpg", ""},
      {"standard output, another spelling", "./photo.jpg", "photo.jpg", ""},
      {"standard error", "log.txt", "", "log.txt"},
      {"both", "log.txt", "log.txt", "log.txt"},
  };
  for (auto& k : cases) {
    temp_dir d;
    write_file(d / "1.zef", replace_all(cut, "photo.jpg", k.header));
    write_file(d / "2.zef", reference_section("ok.bin", "ok"));
    run_options opt{.cwd = d.path};
    if (!k.out_file.empty()) opt.stdout_path = d / k.out_file;
    if (!k.err_file.empty()) opt.stderr_path = d / k.err_file;
    run_result r = run_program(prog, {"1.zef", "2.zef"}, opt);
    std::string said = k.header + ": Messages go to this file\n";
    std::string out = "Working with 1.zef\nWorking with 2.zef\n";
    std::string both = "Working with 1.zef\n" + said + "Working with 2.zef\n";
    bool mixed = k.out_file == k.err_file;
    EXPECT_EQ(r.status, 4) << k.what;
    EXPECT_EQ(k.out_file.empty() ? r.out : read_file(d / k.out_file), mixed ? both : out) << k.what;
    EXPECT_EQ(r.err, mixed ? both : said) << k.what;
    EXPECT_EQ(read_file(d / "ok.bin"), "ok") << k.what;
  }
}

// A failed write of standard output is reported once and is no success;
// the files are still made, and a status 1 stays.
TEST(Zefunpack, FailedWritesOfStandardOutput) {
  struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"--version"}, 4, "stdout: No space left on device\n"},
      {{"-h"}, 4, "stdout: No space left on device\n"},
      {{"a.zef", "b.zef"}, 4, "stdout: No space left on device\n"},
      {{"a.zef", "missing"},
       1,
       "missing: No such file or directory\nstdout: No space left on device\n"},
  };
  for (auto& k : cases) {
    temp_dir d;
    write_file(d / "a.zef", reference_section("a.out", "A"));
    write_file(d / "b.zef", reference_section("b.out", "B"));
    run_result r = run_program(prog, k.args, {.cwd = d.path, .stdout_path = "/dev/full"});
    EXPECT_EQ(r.status, k.status) << k.args[0];
    EXPECT_EQ(r.err, k.err) << k.args[0];
    if (k.args[0] == "a.zef") {
      EXPECT_EQ(read_file(d / "a.out"), "A");
    }
  }
  // "Short file" from standard input, to a closed standard output.
  temp_dir d;
  run_result r =
      run_program(prog, {}, {.cwd = d.path, .stdin_data = "begin 644 f\n#86)C\n", .closed_std = 2});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "No end line\nstdout: Bad file descriptor\n");
  EXPECT_EQ(read_file(d / "f"), "abc");
}

// A reader that went away (zefunpack '*.zef' | head -1) is a failed write of
// standard output like any other: every file is made, the failure is said
// once at the end. zefpack, whose only product is that output, still ends
// on SIGPIPE as any filter does.
TEST(Zefunpack, ReaderOfStandardOutputGone) {
  struct {
    std::string exe;
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {prog, {"a.zef", "b.zef"}, 4, "stdout: Broken pipe\n"},
      {prog,
       {"a.zef", "b.zef", "missing"},
       1,
       "missing: No such file or directory\nstdout: Broken pipe\n"},
      {ZEFPACK, {"x"}, 128 + SIGPIPE, ""},
  };
  for (auto& k : cases) {
    temp_dir d;
    write_file(d / "a.zef", reference_section("a.out", "A"));
    write_file(d / "b.zef", reference_section("b.out", "B"));
    int fd[2];
    ASSERT_EQ(pipe2(fd, O_CLOEXEC), 0);
    close(fd[0]);
    run_result r = run_program(k.exe, k.args, {.cwd = d.path, .stdout_fd = fd[1]});
    close(fd[1]);
    EXPECT_EQ(r.status, k.status) << k.exe << " " << k.args.back();
    EXPECT_EQ(r.err, k.err) << k.exe << " " << k.args.back();
    if (k.exe == prog) {
      EXPECT_EQ(read_file(d / "a.out"), "A");
      EXPECT_EQ(read_file(d / "b.out"), "B");
    }
  }
}

// "?" stands for one character: a valid UTF-8 sequence, or any other byte.
TEST(Zefunpack, WildcardQuestionMarkIsOneCharacter) {
  temp_dir d;
  for (std::string n : {"\xc3\xa9.zef", "\xe2\x82\xac.zef", "\xe9.zef", "x.zef", "ab.zef",
                        "\xc3\xa9\xc3\xa9.zef", "\xc3.zef"})
    write_file(d / n, "no section\n");
  run_result r = run_program(prog, {"?.zef"}, {.cwd = d.path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Working with x.zef\nWorking with \xc3.zef\nWorking with \xc3\xa9.zef\n"
                   "Working with \xe2\x82\xac.zef\nWorking with \xe9.zef\n");
  r = run_program(prog, {"??.zef"}, {.cwd = d.path});
  EXPECT_EQ(r.out, "Working with ab.zef\nWorking with \xc3\xa9\xc3\xa9.zef\n");
}

TEST(Zefunpack, NeverTruncatesItsOwnInput) {
  temp_dir d;
  std::string self = reference_section("self.zef", "payload");
  write_file(d / "self.zef", self);
  std::string via = reference_section("alias", "payload");
  write_file(d / "via.zef", via);
  symlink("via.zef", (d / "alias").c_str());

  run_result r = run_program(prog, {"self.zef"}, {.cwd = d.path});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "self.zef: input and output are the same file\n");
  EXPECT_EQ(read_file(d / "self.zef"), self);

  r = run_program(prog, {}, {.cwd = d.path, .stdin_path = d / "self.zef"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "self.zef: input and output are the same file\n");
  EXPECT_EQ(read_file(d / "self.zef"), self);

  r = run_program(prog, {"via.zef"}, {.cwd = d.path});
  EXPECT_EQ(r.err, "alias: input and output are the same file\n");
  EXPECT_EQ(read_file(d / "via.zef"), via);
}

} // namespace
