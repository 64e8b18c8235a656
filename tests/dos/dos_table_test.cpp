// The DOS programs under DOSBox, case by case against the POSIX build: the
// same inputs must give the same exit status, the same standard output and
// standard error (CR LF line ends and DOS error texts on DOS), and the same
// files left in the working directory, byte for byte.
//
// Every case gets a directory of its own on both sides. All DOS cases run from
// one batch file in a single emulator start; RUN.COM (tests/dos/run.cpp)
// records each program's standard output, standard error and exit status,
// which the DOS shell cannot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "reference_section.h"
#include "run_program.h"
#include "text_tools.h"

namespace fs = std::filesystem;

namespace {

using replacements = std::vector<std::pair<std::string, std::string>>;

struct dos_case {
  std::string id;                           // case directory, a DOS name of at most 8 characters
  std::string program;                      // DOS name: "ZEFPACK" or "ZEFUNPAC"
  std::vector<std::string> args;            // as typed at the DOS prompt
  std::map<std::string, std::string> files; // inputs by path in the case directory ("\" separated)
  std::string stdin_file; // standard input redirected from it; empty: from an empty file
  std::vector<std::string> posix_args; // when not the DOS ones with "/" for "\"
  replacements posix_to_dos;           // text of POSIX messages that DOS words differently (paths
                                       // given differently are replaced anyway)
  bool uses_disk = false;              // the case reads the prepared disk image (drive A:)
  bool any_order = false;              // output lines compared as sets: directory orders differ
  unsigned free_paragraphs = 0;        // run with only this much memory free (RUN /M); 0: all
  bool on_full_disk = false;           // run from drive B:, a disk without a free byte
  std::string backdated;               // a file whose last write is set a day back
  bool own_copy = false;               // run the copy of the program that the case directory holds
  std::string stamped_like_input;      // a file given the last-write time of stdin_file
  bool append_to_input = false;        // standard output appended to stdin_file (>>)
  std::string appended;                // or to this file
  bool on_image = false; // the case directory is on the FAT diskette image (drive A:), not
                         // on the mounted folder
};

std::string host_program(const std::string& name) {
  return name == "ZEFPACK" ? ZEFPACK : ZEFUNPACK;
}

std::vector<std::string> sorted_lines(const std::string& s) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < s.size();) {
    size_t end = s.find('\n', at);
    end = end == std::string::npos ? s.size() : end + 1;
    lines.push_back(s.substr(at, end - at));
    at = end;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::string upper(std::string s) {
  for (char& c : s)
    c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// What the disk image (drive A:) holds: a directory IN with a plain, a hidden
// and a read-only section, a directory whose name fits *.ZEF and a file that
// does not fit; and a section at the top. POSIX cases that stand for disk
// cases get the same tree in their own directory.
const std::map<std::string, std::string>& disk_files() {
  static const std::map<std::string, std::string> files = {
      {"IN\\A.ZEF", reference_section("A.BIN", random_bytes(100, 11))},
      {"IN\\B.ZEF", reference_section("B.BIN", random_bytes(101, 12))},
      {"IN\\C.ZEF", reference_section("C.BIN", random_bytes(102, 13))},
      {"IN\\E.TXT", reference_section("E.BIN", "not matched")},
      {"X.ZEF", reference_section("X.BIN", random_bytes(103, 14))},
  };
  return files;
}
const char* const disk_hidden = "IN\\B.ZEF";
const char* const disk_read_only = "IN\\C.ZEF";
const char* const disk_directory = "IN\\D.ZEF";

// The regular files a case left at the top of its directory, names in upper
// case as DOS shows them; RUN.COM's own records are left out, and so are the
// disk's files where a POSIX case holds them.
std::map<std::string, std::string> files_in(const fs::path& dir, bool skip_disk) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = upper(e.path().filename().string());
    if (!e.is_regular_file() || name == "R.OUT" || name == "R.ERR" || name == "R.ST") continue;
    if (skip_disk && disk_files().count(name)) continue;
    files[name] = read_file(e.path().string());
  }
  return files;
}

// The table. Names are upper case so that both sides create the same names.
std::vector<dos_case> encoder_cases() {
  std::string mixed = "a\r\nb\nc\rd\x1a"
                      "e\x1a\r\n";
  std::string few_kb = random_bytes(5000, 7); // more than two stream buffers
  return {
      {"P01", "ZEFPACK", {"X"}, {{"EMPTY.BIN", ""}}, "EMPTY.BIN"},
      {"P02", "ZEFPACK", {"IN.BIN", "ONE", "OUT.TXT"}, {{"IN.BIN", "\x80"}}},
      {"P03", "ZEFPACK", {"IN.BIN", "N45", "OUT.TXT"}, {{"IN.BIN", random_bytes(45, 1)}}},
      {"P04", "ZEFPACK", {"N46"}, {{"IN.BIN", random_bytes(46, 2)}}, "IN.BIN"},
      {"P05", "ZEFPACK", {"IN.BIN", "N90", "OUT.TXT"}, {{"IN.BIN", random_bytes(90, 3)}}},
      {"P06", "ZEFPACK", {"IN.BIN", "RAND.BIN", "OUT.TXT"}, {{"IN.BIN", few_kb}}},
      {"P07", "ZEFPACK", {"RAND.BIN"}, {{"IN.BIN", random_bytes(4097, 9)}}, "IN.BIN"},
      // Past 64 KiB, where a 16-bit count would wrap.
      {"P19", "ZEFPACK", {"IN.BIN", "BIG.BIN", "OUT.TXT"}, {{"IN.BIN", random_bytes(70000, 10)}}},
      // Ctrl-Z and CR are data to the encoder, from a file and from a redirection.
      {"P08", "ZEFPACK", {"IN.BIN", "T", "OUT.TXT"}, {{"IN.BIN", mixed}}},
      {"P09", "ZEFPACK", {"T"}, {{"IN.BIN", mixed}}, "IN.BIN"},
      // Help, usage and open failures.
      {"P10", "ZEFPACK", {"/?"}},
      {"P20", "ZEFPACK", {"--help", "IN.BIN", "OUT.TXT"}, {{"IN.BIN", "abc"}}},
      {"P21", "ZEFPACK", {"--version"}},
      {"P11", "ZEFPACK", {"-h", "IN.BIN", "OUT.TXT"}, {{"IN.BIN", "abc"}}},
      {"P12", "ZEFPACK", {"-H"}, {{"IN.BIN", "abc"}}, "IN.BIN"},
      {"P13", "ZEFPACK", {}},
      {"P14", "ZEFPACK", {"-h", "X"}},
      {"P15", "ZEFPACK", {"NONE.BIN", "X", "OUT.TXT"}},
      {"P16",
       "ZEFPACK",
       {"IN.BIN", "X", "NODIR\\OUT.TXT"},
       {{"IN.BIN", "abc"}},
       "",
       {},
       {{"No such file or directory", "Path not found"}}},
      // The output may not truncate the input, however it is spelled.
      {"P17", "ZEFPACK", {"IN.BIN", "X", ".\\IN.BIN"}, {{"IN.BIN", "abc"}}},
      {"P18",
       "ZEFPACK",
       {"IN.BIN", "X", "..\\P18\\in.bin"},
       {{"IN.BIN", "abc"}},
       "",
       {"IN.BIN", "X", "../P18/IN.BIN"}},
  };
}

std::vector<dos_case> decoder_cases() {
  std::string clean = reference_section("OUT.BIN", random_bytes(5000, 21));
  std::string zeros =
      reference_section("Z.BIN", std::string(50, '\0') + "\x01" + std::string(44, '\0'));
  std::string cut = clean.substr(0, clean.find("\r\n", 400) + 2);
  std::string crs = replace_all(clean, "M", "M\r");
  std::string ctrl_z = clean.substr(0, 1000) + "\x1a" + clean.substr(1000);
  return {
      // Standard input and a named file; CRs anywhere are dropped.
      {"U01", "ZEFUNPAC", {}, {{"IN.ZEF", clean}}, "IN.ZEF"},
      {"U02", "ZEFUNPAC", {"IN.ZEF"}, {{"IN.ZEF", crs}}},
      {"U20",
       "ZEFUNPAC",
       {"IN.ZEF"},
       {{"IN.ZEF", reference_section("BIG.BIN", random_bytes(70000, 22))}}},
      // Damage in transit: LF only, blanks for zeros with trailing blanks
      // stripped; mail header lines in front and text after.
      {"U03", "ZEFUNPAC", {"IN.ZEF"}, {{"IN.ZEF", damaged(zeros)}}},
      {"U04",
       "ZEFUNPAC",
       {"IN.ZEF"},
       {{"IN.ZEF", "From: a@b\r\nSubject: x\r\n\r\n" + clean + "-- \r\nsig\r\n"}}},
      // Ctrl-Z ends the input; an input cut short; a wrong trailer; no header.
      {"U05", "ZEFUNPAC", {"IN.ZEF"}, {{"IN.ZEF", ctrl_z}}},
      {"U06", "ZEFUNPAC", {"IN.ZEF"}, {{"IN.ZEF", cut}}},
      {"U07", "ZEFUNPAC", {}, {{"IN.ZEF", replace_all(clean, "end\r\n", "END\r\n")}}, "IN.ZEF"},
      {"U08", "ZEFUNPAC", {"IN.ZEF"}, {{"IN.ZEF", "no section here\r\n"}}},
      // Wildcards: bare, after a "\" directory and after a "/" one, each
      // argument with its own prefix. The host lists a directory in another
      // order than DOS shows it.
      {"U09",
       "ZEFUNPAC",
       {"*.ZEF"},
       {{"P.ZEF", reference_section("P.BIN", "ppp")}, {"Q.ZEF", zeros}},
       "",
       {},
       {},
       false,
       true},
      {"U10",
       "ZEFUNPAC",
       {"IN\\*.ZEF", "SUB/Q.ZEF", "IN\\P?.ZEF"},
       {{"IN\\P1.ZEF", reference_section("P1.BIN", "1")},
        {"IN\\P2.ZEF", reference_section("P2.BIN", "22")},
        {"SUB\\Q.ZEF", reference_section("Q.BIN", "333")}},
       "",
       {},
       {{"IN/", "IN\\"}},
       false,
       true},
      // The disk: hidden and read-only files match, a directory does not; a
      // drive prefix is kept, with a directory and without one.
      {"U11", "ZEFUNPAC", {"A:\\IN\\*.ZEF"}, {}, "", {"IN/*.ZEF"}, {{"IN/", "A:\\IN\\"}}, true},
      {"U12", "ZEFUNPAC", {"A:X.ZEF"}, {}, "", {"X.ZEF"}, {}, true},
      // An argument that matches nothing ends the run; a directory named
      // without wildcards is said to be one.
      {"U13", "ZEFUNPAC", {"IN.ZEF", "NONE*.ZEF", "IN.ZEF"}, {{"IN.ZEF", clean}}},
      {"U22", "ZEFUNPAC", {"SUB"}, {{"SUB\\IN.ZEF", clean}}},
      // Help only as the only argument, and only in lower case.
      {"U14", "ZEFUNPAC", {"/?"}},
      {"U23", "ZEFUNPAC", {"--help"}},
      {"U21", "ZEFUNPAC", {"--version"}},
      {"U15", "ZEFUNPAC", {"-h", "IN.ZEF"}, {{"IN.ZEF", clean}}},
      {"U16", "ZEFUNPAC", {"-H"}},
      // Outputs that cannot be made: a missing directory (DOSBox calls it
      // "file not found" when the name is written with "/"), the input itself.
      {"U17", "ZEFUNPAC", {"IN.ZEF"}, {{"IN.ZEF", reference_section("NODIR/X.BIN", "abc")}}},
      {"U18", "ZEFUNPAC", {"IN.ZEF"}, {{"IN.ZEF", reference_section("IN.ZEF", "abc")}}},
      // A name longer than a path can be is reported, cut to what fits, and
      // nothing is created; DOS paths end far sooner than POSIX ones.
      {"U19",
       "ZEFUNPAC",
       {"IN.ZEF"},
       {{"IN.ZEF", reference_section(std::string(5000, 'N'), "abc")}},
       "",
       {},
       {{std::string(4095, 'N'), std::string(127, 'N')}}},
  };
}

// Header names that DOS would take outside the working directory, open as a
// device, or could not address afterwards. The decoder refuses each with
// status 4 and creates nothing; the POSIX build has other rules for these
// names, so the outcome is given here instead of compared. The last case
// would overwrite the decoder itself.
struct refusal_case {
  std::string id, header, why;
};

std::vector<refusal_case> refusal_cases() {
  const std::string outside = "Name leads outside the current directory";
  const std::string device = "Name of a device";
  const std::string wildcards = "Name holds wildcards";
  return {
      {"N01", "C:X.BIN", outside},
      {"N02", "\\X.BIN", outside},
      {"N03", "/X.BIN", outside},
      {"N04", "..\\X.BIN", outside},
      {"N05", "CON.TXT", device},
      {"N06", "con.h", device},
      {"N07", "nul", device},
      {"N08", "LPT1", device},
      {"N09", "AUX", device},
      {"N10", "COM1", device},
      {"N11", "SUB\\Con", device},
      {"N12", "clock$.x", device},
      {"N13", "X?.BIN", wildcards},
      {"N14", "*.BIN", wildcards},
      {"N15", "\\ZEFUNPAC.COM", outside},
      // DOS reads a component of dots only as one level up per dot past the
      // first: "..." is two levels.
      {"N16", "...\\X.BIN", outside},
      {"N17", "SUB\\....\\ZEFUNPAC.COM", outside},
      {"N18", "...", outside},
  };
}

dos_case as_dos_case(const refusal_case& r) {
  return {r.id, "ZEFUNPAC", {"IN.ZEF"}, {{"IN.ZEF", reference_section(r.header, "lost")}}};
}

struct outcome {
  std::string status, out, err;
  std::map<std::string, std::string> files;
};

// Cases of DOS's own, which the POSIX build has no counterpart for: what the
// DOS program must do is written out (LF line ends; CR LF is added).
// not_made is the status of a run with an input whose file was not made.
const char* const not_made = "4";
struct dos_only_case {
  dos_case run;
  outcome expect;
};

// The memory the programs are said to need in README, in paragraphs of 16
// bytes: enough for the program, its copy of the environment and the block
// headers.
constexpr unsigned decoder_memory = 28 * 64;

std::vector<dos_only_case> dos_only_cases() {
  std::string data = random_bytes(3000, 31);
  std::string out_bin = reference_section("OUT.BIN", data);
  // Names DOS opens as a device, in any case, with any extension and in any
  // directory; EMMXXXX0 is a driver's device that no list of names knows.
  std::vector<std::string> devices = {"CON.TXT", "con.h", "nul",      "LPT1",
                                      "AUX",     "COM1",  "EMMXXXX0", "SUB\\CON"};
  dos_only_case dev{{"D01", "ZEFUNPAC"}, {not_made}};
  for (size_t k = 0; k < devices.size(); ++k) {
    std::string input = std::string(1, char('A' + k)) + ".ZEF";
    // Escape sequences that would clear the screen if they reached it.
    std::string section = reference_section(devices[k], "\x1b[2J\x1b[1;1HC:\\>" + data);
    dev.run.args.push_back(input);
    dev.run.files[input] = dev.expect.files[input] = section;
    dev.expect.out += "Working with " + input + "\n";
    dev.expect.err += devices[k] + ": Name of a device\n";
  }
  dev.run.files["SUB\\KEEP.TXT"] = "";

  // Headers that name the running decoder's own file, in the directory it
  // was started from: every later run would execute what the data brought.
  std::string decoder = read_file(DOS_BUILD "/ZEFUNPAC.COM");
  dos_only_case self{{"D10", "ZEFUNPAC"}, {not_made}};
  self.run.own_copy = true;
  self.run.files["ZEFUNPAC.COM"] = self.expect.files["ZEFUNPAC.COM"] = decoder;
  for (std::string header : {"ZEFUNPAC.COM", "zefunpac.com", ".\\ZEFUNPAC.COM"}) {
    std::string input = std::string(1, char('A' + self.run.args.size())) + ".ZEF";
    self.run.args.push_back(input);
    self.run.files[input] = self.expect.files[input] = reference_section(header, data);
    self.expect.out += "Working with " + input + "\n";
    self.expect.err += header + ": Access denied\n";
  }

  std::string same = reference_section("IN.ZEF", data);
  std::string same_lower = reference_section("in.zef", data);
  std::string other = reference_section("OLD.BIN", data);
  std::string small = random_bytes(100, 32);
  auto same_size_and_time = [&](const std::string& id, bool on_image) {
    return dos_only_case{{.id = id,
                          .program = "ZEFUNPAC",
                          .files = {{"IN.ZEF", other}, {"OLD.BIN", std::string(other.size(), 'o')}},
                          .stdin_file = "IN.ZEF",
                          .stamped_like_input = "OLD.BIN",
                          .on_image = on_image},
                         {"0", "", "", {{"IN.ZEF", other}, {"OLD.BIN", data}}}};
  };
  auto appended_to_input = [](const std::string& id, const std::string& bytes) {
    return dos_only_case{
        {.id = id,
         .program = "ZEFPACK",
         .args = {"X"},
         .files = {{"F.BIN", bytes}},
         .stdin_file = "F.BIN",
         .append_to_input = true},
        {not_made, "", "stdout: input and output are the same file\n", {{"F.BIN", bytes}}}};
  };
  return {
      dev,
      self,
      // The user's own output may be a device: the section goes to NUL.
      {{"D02", "ZEFPACK", {"IN.BIN", "X", "NUL"}, {{"IN.BIN", data}}},
       {"0", "", "", {{"IN.BIN", data}}}},
      // Standard input is the file its header names: refused, left as it was.
      {{"D03", "ZEFUNPAC", {}, {{"IN.ZEF", same}}, "IN.ZEF"},
       {not_made, "", "IN.ZEF: input and output are the same file\n", {{"IN.ZEF", same}}}},
      {{"D04", "ZEFUNPAC", {}, {{"IN.ZEF", same_lower}}, "IN.ZEF"},
       {not_made, "", "in.zef: input and output are the same file\n", {{"IN.ZEF", same_lower}}}},
      // Another file of the same size but written at another time is not the
      // input: it is replaced.
      {{"D05",
        "ZEFUNPAC",
        {},
        {{"IN.ZEF", other}, {"OLD.BIN", std::string(other.size(), 'o')}},
        "IN.ZEF",
        {},
        {},
        false,
        false,
        0,
        false,
        "OLD.BIN"},
       {"0", "", "", {{"IN.ZEF", other}, {"OLD.BIN", data}}}},
      // Another file of the same size and the same time is not the input
      // unless its bytes are too: it is replaced. On the mounted folder and
      // on a diskette image, where files often carry one and the same time.
      same_size_and_time("D11", false),
      // Standard output appended to the file on standard input would read
      // the section back without end: refused at the first write, which is
      // taken back, whether that comes at the end (a small file) or while
      // reading. A copy alike in size and time is an output like any other.
      appended_to_input("D13", small),
      appended_to_input("D14", data),
      {{.id = "D15",
        .program = "ZEFPACK",
        .args = {"X"},
        .files = {{"F.BIN", data}, {"G.BIN", data}},
        .stdin_file = "F.BIN",
        .stamped_like_input = "G.BIN",
        .appended = "G.BIN"},
       {"0", "", "", {{"F.BIN", data}, {"G.BIN", data + reference_section("X", data)}}}},
      // Too little memory: refused before anything is touched, and DOS goes
      // on to the next line of the batch (the next cases) with its memory
      // chain whole. With the memory README states, the decoder works.
      {{"D06", "ZEFUNPAC", {}, {{"IN.ZEF", out_bin}}, "IN.ZEF", {}, {}, false, false, 1024},
       {"255", "", "Not enough memory\n", {{"IN.ZEF", out_bin}}}},
      {{"D07", "ZEFPACK", {"X"}, {{"IN.BIN", data}}, "IN.BIN", {}, {}, false, false, 1024},
       {"255", "", "Not enough memory\n", {{"IN.BIN", data}}}},
      {{"D08",
        "ZEFUNPAC",
        {},
        {{"IN.ZEF", out_bin}},
        "IN.ZEF",
        {},
        {},
        false,
        false,
        decoder_memory},
       {"0", "", "", {{"IN.ZEF", out_bin}, {"OUT.BIN", data}}}},
      // A full disk: the first write fails and says so.
      {{"D09",
        "ZEFUNPAC",
        {"C:\\D09\\IN.ZEF"},
        {{"IN.ZEF", out_bin}},
        "",
        {},
        {},
        false,
        false,
        0,
        true},
       {"4",
        "Working with C:\\D09\\IN.ZEF\n",
        "OUT.BIN: Insufficient disk space\n",
        {{"IN.ZEF", out_bin}}}},
      // The diskette image comes last: DOSBox confuses the full diskette in
      // B: once A: has been the current drive.
      same_size_and_time("D12", true),
  };
}

class DosTable : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dosbox_ = find_in_path("dosbox");
    mtools_ = find_in_path("mformat");
    if (dosbox_.empty() || mtools_.empty()) return;
    root_ = new temp_dir;
    std::vector<dos_case> all = encoder_cases();
    for (dos_case& c : decoder_cases())
      all.push_back(c);
    run_posix(all);
    for (const refusal_case& r : refusal_cases())
      all.push_back(as_dos_case(r));
    for (dos_only_case& c : dos_only_cases())
      all.push_back(c.run);
    run_dos(all);
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }

  static void run_posix(const std::vector<dos_case>& cases) {
    for (const dos_case& c : cases) {
      fs::path dir = fs::path(*root_ / "posix") / c.id;
      fs::create_directories(dir);
      write_tree(dir, c.files);
      if (c.uses_disk) {
        write_tree(dir, disk_files());
        fs::create_directories(dir / to_posix(disk_directory));
      }
      std::vector<std::string> args = c.posix_args;
      if (args.empty())
        for (const std::string& a : c.args)
          args.push_back(to_posix(a));
      // Messages name the paths as given: as typed on DOS.
      replacements names = c.posix_to_dos;
      for (size_t k = 0; k < args.size() && k < c.args.size(); ++k)
        if (args[k] != c.args[k]) names.emplace_back(args[k], c.args[k]);
      run_options opt{.cwd = dir.string()};
      opt.stdin_path = c.stdin_file.empty() ? "/dev/null" : (dir / c.stdin_file).string();
      run_result r = run_program(host_program(c.program), args, opt);
      outcome& o = posix_[c.id];
      o.status = std::to_string(r.status) + "\r\n";
      std::string dos_prog = "C:\\" + c.program + ".COM";
      for (std::string* text : {&r.out, &r.err}) {
        for (const auto& [from, to] : names)
          *text = replace_all(*text, from, to);
        *text = replace_all(*text, host_program(c.program), dos_prog);
        *text = replace_all(*text, "No such file or directory", "File not found");
        *text = bare_lf_to_crlf(*text);
      }
      o.out = r.out;
      o.err = r.err;
      o.files = files_in(dir, c.uses_disk);
    }
  }

  // A 1.44 MB diskette image with real DOS attributes, which a directory
  // mounted from the host cannot carry.
  static bool make_disk(const std::string& image) {
    std::string bin = fs::path(mtools_).parent_path().string() + "/";
    auto m = [&](const std::string& tool, std::vector<std::string> args) {
      args.insert(args.begin(), {"MTOOLS_SKIP_CHECK=1", bin + tool, "-i", image});
      run_result r = run_program("/usr/bin/env", args);
      disk_log_ += r.out + r.err;
      return r.status == 0;
    };
    auto on_disk = [](const std::string& p) { return "::/" + to_posix(p); };
    bool ok = m("mformat", {"-C", "-f", "1440", "::"}) && m("mmd", {"::/IN"}) &&
              m("mmd", {on_disk(disk_directory)});
    std::string host = *root_ / "disk.tmp";
    for (const auto& [path, bytes] : disk_files()) {
      write_file(host, bytes);
      ok = ok && m("mcopy", {host, on_disk(path)});
    }
    return ok && m("mattrib", {"+h", on_disk(disk_hidden)}) &&
           m("mattrib", {"+r", on_disk(disk_read_only)});
  }

  // A small diskette whose every byte is taken by one file.
  static bool make_full_disk(const std::string& image) {
    auto m = [&](const std::string& tool, std::vector<std::string> args) {
      args.insert(args.begin(),
                  {"MTOOLS_SKIP_CHECK=1", fs::path(mtools_).parent_path().string() + "/" + tool,
                   "-i", image});
      run_result r = run_program("/usr/bin/env", args);
      disk_log_ += r.out + r.err;
      return r;
    };
    if (m("mformat", {"-C", "-f", "160", "::"}).status != 0) return false;
    std::string listing = m("mdir", {"::"}).out;
    size_t at = listing.find("bytes free");
    std::string digits;
    for (size_t k = 0; k < at && at != std::string::npos; ++k)
      if (std::isdigit(static_cast<unsigned char>(listing[k])))
        digits += listing[k];
      else if (listing[k] == '\n')
        digits.clear();
    if (digits.empty()) return false;
    std::string host = *root_ / "fill.tmp";
    write_file(host, std::string(std::stoul(digits), 'f'));
    return m("mcopy", {host, "::/FILL"}).status == 0 &&
           m("mdir", {"::"}).out.find(" 0 bytes free") != std::string::npos;
  }

  // The cases that run on the diskette image: their directories, made on
  // the host as for the mounted folder, copied onto it with their times.
  static bool copy_cases_to_disk(const std::string& image, const std::vector<dos_case>& cases,
                                 const fs::path& staged) {
    bool ok = true;
    for (const dos_case& c : cases) {
      if (!c.on_image) continue;
      run_result r =
          run_program("/usr/bin/env",
                      {"MTOOLS_SKIP_CHECK=1", fs::path(mtools_).parent_path().string() + "/mcopy",
                       "-s", "-m", "-i", image, (staged / c.id).string(), "::/"});
      disk_log_ += r.out + r.err;
      ok = ok && r.status == 0;
    }
    return ok;
  }

  // Copies the directory of an image case back to the host, where the
  // results are read as for the mounted folder.
  static void fetch_from_image(const std::string& image, const std::string& id,
                               const fs::path& to) {
    fs::remove_all(to / id);
    run_result r = run_program("/usr/bin/env", {"MTOOLS_SKIP_CHECK=1",
                                                fs::path(mtools_).parent_path().string() + "/mcopy",
                                                "-s", "-n", "-i", image, "::/" + id, to.string()});
    disk_log_ += r.out + r.err;
  }

  static void run_dos(const std::vector<dos_case>& cases) {
    fs::path c_drive = fs::path(*root_ / "c");
    fs::path staged = fs::path(*root_ / "d");
    fs::create_directories(c_drive);
    for (const char* com : {"ZEFPACK.COM", "ZEFUNPAC.COM", "test/RUN.COM"})
      fs::copy_file(fs::path(DOS_BUILD) / com, c_drive / fs::path(com).filename());
    std::string batch;
    for (const dos_case& c : cases) {
      // Standard input comes from a file of the case or from an empty file,
      // never from a device: DOSBox's NUL reads as endless zero bytes, and
      // the batch would never end.
      if (!c.stdin_file.empty() && !c.files.count(c.stdin_file)) continue;
      fs::path dir = (c.on_image ? staged : c_drive) / c.id;
      fs::create_directories(dir);
      write_tree(dir, c.files);
      if (!c.backdated.empty()) {
        fs::path p = dir / c.backdated;
        fs::last_write_time(p, fs::last_write_time(p) - std::chrono::hours(24));
      }
      if (!c.stamped_like_input.empty())
        fs::last_write_time(dir / c.stamped_like_input, fs::last_write_time(dir / c.stdin_file));
      std::string run = "C:\\RUN.COM";
      if (c.free_paragraphs) run += " /M" + std::to_string(c.free_paragraphs);
      std::string program = "C:\\" + (c.own_copy ? c.id + "\\" : "") + c.program + ".COM";
      std::string line = run + " R " + program;
      if (c.on_full_disk) line = run + " C:\\" + c.id + "\\R " + program;
      for (const std::string& a : c.args)
        line += " " + a;
      line += " < " + (c.stdin_file.empty() ? std::string("C:\\EMPTY.IN") : c.stdin_file);
      // RUN.COM leaves standard output where it is when it is a file.
      if (c.append_to_input) line += " >> " + c.stdin_file;
      if (!c.appended.empty()) line += " >> " + c.appended;
      if (c.on_full_disk) line = "B:\r\n" + line + "\r\nC:";
      if (c.on_image) line = "A:\r\nCD \\" + c.id + "\r\n" + line + "\r\nC:";
      batch += "CD \\" + c.id + "\r\n" + line + "\r\n";
    }
    batch += "EXIT\r\n"; // a batch started by -c never returns to DOSBox otherwise
    // Standard input of the cases that name none: an empty file. (DOSBox's
    // NUL device reads as endless zero bytes, not as an empty input.)
    write_file((c_drive / "EMPTY.IN").string(), "");
    write_file((c_drive / "TESTS.BAT").string(), batch);
    std::string image = *root_ / "a.img";
    std::string full = *root_ / "b.img";
    disk_ok_ = make_disk(image) && make_full_disk(full) && copy_cases_to_disk(image, cases, staged);
    write_file(*root_ / "dosbox.conf", "[sdl]\noutput=surface\n[dosbox]\nmemsize=16\n"
                                       "[cpu]\ncore=dynamic\ncycles=max\n"
                                       "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
                                       "[autoexec]\n");
    // Headless, with a home of its own so that DOSBox leaves no files behind,
    // and bounded in time: a program that waits for the keyboard would hang.
    dos_log_ = run_program("/usr/bin/env", {"HOME=" + root_->path,
                                            "SDL_VIDEODRIVER=dummy",
                                            "SDL_AUDIODRIVER=dummy",
                                            "timeout",
                                            "-k",
                                            "5",
                                            "120",
                                            dosbox_,
                                            "-conf",
                                            *root_ / "dosbox.conf",
                                            "-c",
                                            "mount c " + c_drive.string(),
                                            "-c",
                                            "imgmount a " + image + " -t floppy",
                                            "-c",
                                            "imgmount b " + full + " -t floppy",

                                            "-c",
                                            "c:",
                                            "-c",
                                            "TESTS.BAT"});
    for (const dos_case& c : cases) {
      if (c.on_image) fetch_from_image(image, c.id, staged);
      fs::path dir = (c.on_image ? staged : c_drive) / c.id;
      outcome& o = dos_[c.id];
      o.status = file_exists((dir / "R.ST").string()) ? read_file((dir / "R.ST").string())
                                                      : "(case did not run)";
      if (file_exists((dir / "R.OUT").string())) o.out = read_file((dir / "R.OUT").string());
      if (file_exists((dir / "R.ERR").string())) o.err = read_file((dir / "R.ERR").string());
      o.files = files_in(dir, false);
    }
  }

  void check(const std::vector<dos_case>& cases) {
    ASSERT_FALSE(dosbox_.empty()) << "dosbox is not installed (apt-get install dosbox): the DOS "
                                     "programs cannot be tested";
    ASSERT_FALSE(mtools_.empty()) << "mtools is not installed (apt-get install mtools): the DOS "
                                     "test disk cannot be made";
    ASSERT_TRUE(disk_ok_) << "making the DOS test disk failed:\n" << disk_log_;
    ASSERT_EQ(dos_log_.status, 0) << "DOSBox failed:\n" << dos_log_.out << dos_log_.err;
    for (const dos_case& c : cases) {
      SCOPED_TRACE("case " + c.id);
      const outcome& d = dos_[c.id];
      const outcome& p = posix_[c.id];
      EXPECT_EQ(d.status, p.status);
      if (c.any_order) {
        EXPECT_EQ(sorted_lines(d.out), sorted_lines(p.out));
      } else {
        EXPECT_EQ(d.out, p.out);
      }
      EXPECT_EQ(d.err, p.err);
      EXPECT_EQ(d.files, p.files);
    }
  }

  void check_refusals() {
    ASSERT_FALSE(dosbox_.empty()) << "dosbox is not installed: the DOS programs cannot be tested";
    ASSERT_EQ(dos_log_.status, 0) << "DOSBox failed:\n" << dos_log_.out << dos_log_.err;
    for (const refusal_case& r : refusal_cases()) {
      SCOPED_TRACE("case " + r.id + ", header name " + r.header);
      const outcome& d = dos_[r.id];
      EXPECT_EQ(d.status, "4\r\n");
      EXPECT_EQ(d.out, "Working with IN.ZEF\r\n");
      EXPECT_EQ(d.err, r.header + ": " + r.why + "\r\n");
      EXPECT_EQ(d.files, (std::map<std::string, std::string>{
                             {"IN.ZEF", reference_section(r.header, "lost")}}));
    }
    // Nothing reached the top of the drive, and the decoder is whole.
    fs::path c_drive = fs::path(*root_ / "c");
    EXPECT_EQ(files_in(c_drive, false).count("X.BIN"), 0u);
    EXPECT_EQ(read_file((c_drive / "ZEFUNPAC.COM").string()),
              read_file((fs::path(DOS_BUILD) / "ZEFUNPAC.COM").string()));
  }

  void check_dos_only(const std::vector<dos_only_case>& cases) {
    ASSERT_FALSE(dosbox_.empty()) << "dosbox is not installed (apt-get install dosbox)";
    ASSERT_TRUE(disk_ok_) << "making the DOS test disks failed:\n" << disk_log_;
    ASSERT_EQ(dos_log_.status, 0) << "DOSBox failed:\n" << dos_log_.out << dos_log_.err;
    for (const dos_only_case& c : cases) {
      SCOPED_TRACE("case " + c.run.id);
      const outcome& d = dos_[c.run.id];
      EXPECT_EQ(d.status, c.expect.status + "\r\n");
      EXPECT_EQ(d.out, bare_lf_to_crlf(c.expect.out));
      EXPECT_EQ(d.err, bare_lf_to_crlf(c.expect.err));
      EXPECT_EQ(d.files, c.expect.files);
    }
  }

  static std::string dosbox_, mtools_, disk_log_;
  static bool disk_ok_;
  static temp_dir* root_;
  static run_result dos_log_;
  static std::map<std::string, outcome> posix_, dos_;
};

std::string DosTable::dosbox_, DosTable::mtools_, DosTable::disk_log_;
bool DosTable::disk_ok_;
temp_dir* DosTable::root_;
run_result DosTable::dos_log_;
std::map<std::string, outcome> DosTable::posix_, DosTable::dos_;

TEST_F(DosTable, EncoderMatchesPosixBuild) {
  check(encoder_cases());
}

TEST_F(DosTable, DecoderMatchesPosixBuild) {
  check(decoder_cases());
}

TEST_F(DosTable, DecoderRefusesNamesDosWouldMisuse) {
  check_refusals();
}

TEST_F(DosTable, DosOwnCases) {
  check_dos_only(dos_only_cases());
}

} // namespace
