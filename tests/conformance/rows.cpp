// The conformance rows: every case that the programs must handle alike on
// every target, in POSIX spelling, and the one list of rows that cannot
// apply to a target, with the reason.
#include <string>
#include <vector>

#include "backend.h"
#include "conformance.h"
#include "reference_section.h"
#include "run_program.h"
#include "text_tools.h"
#include "zef.h"

namespace {

const std::string pack_help = "Program performs zefwrap on a file.\n"
                              "To use type {zefpack} [infile] remotefile [zefdoc]\n"
                              "When activated without first and third arguments uses standart "
                              "input and output\n";
const std::string pack_usage = "Usage: {zefpack} [infile] remotefile [zefdoc]\n";
const std::string remote_refused =
    "remotefile may not be empty or hold white space or control characters\n";
const std::string unpack_help = "Program performs zefunpack on files.\n"
                                "To use type {zefunpack} <file names>\n"
                                "When activated without arguments uses standart input\n"
                                "Wild card are SUPPORTED\n";

// What --help adds where the programs take options.
const std::string pack_long_help =
    "\n\"-\" as infile is standard input, as zefdoc standard output; a first\n"
    "argument \"--\" ends the options (--help, --version), so that a remotefile\n"
    "may begin with \"-\".\n"
    "Exit status: 0 done; 1 the input cannot be opened or read; 2 wrong\n"
    "arguments or a remotefile that is refused; 4 the output cannot be made or\n"
    "written.\n";
const std::string unpack_long_help =
    "\nOptions, before the file names (\"-\" is standard input, \"--\" ends them):\n"
    "  --list             say what each section would make, and make nothing:\n"
    "                     mode, size in bytes, complete / short / no end /\n"
    "                     refused and why, and the name\n"
    "  --stdout           decoded bytes to standard output (not a terminal),\n"
    "                     every message to standard error; no file is made\n"
    "  --directory=DIR    make the files beneath DIR instead of the current\n"
    "                     directory\n"
    "  --no-clobber       keep a file that exists at a section's name\n"
    "  --all              every section of each input, not only the first\n"
    "  --strict           an input without a section, or a section cut short or\n"
    "                     without its end line, makes the status 3\n"
    "  --help             this text\n"
    "  --version          the version\n"
    "Exit status: 0 done; 1 an input cannot be opened or read; 2 wrong options;\n"
    "3 incomplete (--strict); 4 a file not made or not written whole. 1 and 2\n"
    "end the run at once; otherwise the highest of the run wins, 4 before 3.\n";

std::string working(const std::string& path) {
  return "Working with " + path + "\n";
}

// The section without its zero-count line: "end" alone ends the data.
std::string without_zero_line(const std::string& section) {
  return replace_all(section, "`\r\nend\r\n", "end\r\n");
}

std::vector<row> encoder_rows(const target_facts& t) {
  std::string mixed = "a\r\nb\nc\rd\x1a"
                      "e\x1a\r\n";
  std::string big = random_bytes(300000, 10); // past two stream buffers everywhere
  std::string r45 = random_bytes(45, 1), r46 = random_bytes(46, 2), r90 = random_bytes(90, 3);
  const std::string same = ": input and output are the same file\n";
  // Another spelling of the input in another case is the input itself
  // where names fold case, and another file where they do not.
  row same_case{"p_samecs", "zefpack", {"in.bin", "x", "../p_samecs/IN.BIN"}, {{"in.bin", "abc"}}};
  if (t.rules.fold_case) {
    same_case.status = 4;
    same_case.err = "../p_samecs/IN.BIN" + same;
  } else {
    same_case.made = {{"IN.BIN", reference_section("x", "abc")}};
  }
  auto appended = [](const std::string& id, const std::string& to, const std::string& bytes) {
    row r{id, "zefpack", {"x"}, {{"f.bin", bytes}}, "f.bin"};
    r.append_out = to;
    if (to == r.in) {
      r.status = 4;
      r.err = "stdout: input and output are the same file\n";
    } else {
      r.given[to] = bytes;
      r.stamped_like_in = to;
      r.made[to] = bytes + reference_section("x", bytes);
    }
    return r;
  };
  // A device as the user's own output takes the section.
  row to_nul{"p_nul", "zefpack", {"in.bin", "x", "NUL"}, {{"in.bin", "abc"}}};
  if (!t.rules.device_names) to_nul.made = {{"NUL", reference_section("x", "abc")}};
  return {
      // Sizes around a line and past the stream buffers, from a file and
      // from standard input.
      {"p_empty",
       "zefpack",
       {"x"},
       {{"empty.bin", ""}},
       "empty.bin",
       0,
       reference_section("x", "")},
      {"p_one",
       "zefpack",
       {"in.bin", "one", "out.txt"},
       {{"in.bin", "\x80"}},
       "",
       0,
       "",
       "",
       {{"out.txt", reference_section("one", "\x80")}}},
      {"p_45",
       "zefpack",
       {"in.bin", "n45", "out.txt"},
       {{"in.bin", r45}},
       "",
       0,
       "",
       "",
       {{"out.txt", reference_section("n45", r45)}}},
      {"p_46", "zefpack", {"n46"}, {{"in.bin", r46}}, "in.bin", 0, reference_section("n46", r46)},
      {"p_90",
       "zefpack",
       {"in.bin", "n90", "out.txt"},
       {{"in.bin", r90}},
       "",
       0,
       "",
       "",
       {{"out.txt", reference_section("n90", r90)}}},
      {"p_big",
       "zefpack",
       {"in.bin", "big.bin", "out.txt"},
       {{"in.bin", big}},
       "",
       0,
       "",
       "",
       {{"out.txt", reference_section("big.bin", big)}}},
      {"p_bigin",
       "zefpack",
       {"big.bin"},
       {{"in.bin", big}},
       "in.bin",
       0,
       reference_section("big.bin", big)},
      // Ctrl-Z and CR are data to the encoder, from a file and from a
      // redirection.
      {"p_ctrl",
       "zefpack",
       {"in.bin", "t", "out.txt"},
       {{"in.bin", mixed}},
       "",
       0,
       "",
       "",
       {{"out.txt", reference_section("t", mixed)}}},
      {"p_ctrlin",
       "zefpack",
       {"t"},
       {{"in.bin", mixed}},
       "in.bin",
       0,
       reference_section("t", mixed)},
      // Help and version as the only argument; help also with more.
      {"p_help", "zefpack", {"/?"}, {}, "", 0, pack_help},
      {"p_helpl",
       "zefpack",
       {"--help"},
       {},
       "",
       0,
       pack_help + (t.name == "dos" ? "" : pack_long_help)},
      {"p_help3", "zefpack", {"-h", "in.bin", "out.txt"}, {{"in.bin", "abc"}}, "", 0, pack_help},
      {"p_ver", "zefpack", {"--version"}, {}, "", 0, "zefpack 1.0.0\n"},
      // Switches in another case are names, and so is a switch in the place
      // of the name (the web page puts a file's name there); wrong counts of
      // arguments.
      {"p_upperh",
       "zefpack",
       {"-H"},
       {{"in.bin", "abc"}},
       "in.bin",
       0,
       reference_section("-H", "abc")},
      {"p_swname",
       "zefpack",
       {"in.bin", "--help", "out.txt"},
       {{"in.bin", "abc"}},
       "",
       0,
       "",
       "",
       {{"out.txt", reference_section("--help", "abc")}}},
      {"p_usage0", "zefpack", {}, {}, "", 2, "", pack_usage},
      {"p_usage2", "zefpack", {"-h", "x"}, {}, "", 2, "", pack_usage},
      // Inputs and outputs that cannot be opened or made.
      {"p_noin",
       "zefpack",
       {"none.bin", "x", "out.txt"},
       {},
       "",
       1,
       "",
       "none.bin: {E:not_found}\n"},
      {"p_nodir",
       "zefpack",
       {"in.bin", "x", "nodir/out.txt"},
       {{"in.bin", "abc"}},
       "",
       4,
       "",
       "nodir/out.txt: {E:no_dir}\n"},
      {"p_dirin",
       "zefpack",
       {"sub", "x", "out.txt"},
       {{"sub/", ""}, {"out.txt", "keep"}},
       "",
       1,
       "",
       "sub: {E:is_dir}\n"},
      // The output may not truncate the input, however it is spelled.
      {"p_same",
       "zefpack",
       {"in.bin", "x", "./in.bin"},
       {{"in.bin", "abc"}},
       "",
       4,
       "",
       "./in.bin" + same},
      {"p_sameup",
       "zefpack",
       {"in.bin", "x", "../p_sameup/in.bin"},
       {{"in.bin", "abc"}},
       "",
       4,
       "",
       "../p_sameup/in.bin" + same},
      {"p_sameab",
       "zefpack",
       {"in.bin", "x", "{dir}/in.bin"},
       {{"in.bin", "abc"}},
       "",
       4,
       "",
       "{dir}/in.bin" + same},
      same_case,
      to_nul,
      // Standard output appended to the file on standard input would read
      // the section back without end: refused, the file left as it was,
      // whether the output meets the input at the end (a small file) or
      // while reading. A copy alike in size and time is an output like any
      // other.
      appended("p_app1", "f.bin", random_bytes(100, 32)),
      appended("p_app2", "f.bin", big),
      appended("p_appoth", "g.bin", r90),
      // A remote name the receiver could not take is refused before anything
      // is read or written.
      {"p_rempty",
       "zefpack",
       {"in.bin", "", "out.txt"},
       {{"in.bin", "abc"}},
       "",
       2,
       "",
       remote_refused},
      {"p_rspace",
       "zefpack",
       {"in.bin", "my file", "out.txt"},
       {{"in.bin", "abc"}},
       "",
       2,
       "",
       remote_refused},
      {"p_rstdin", "zefpack", {""}, {{"in.bin", "abc"}}, "in.bin", 2, "", remote_refused},
      // A remote name that every receiver refuses, or that names the
      // receiver's own temporary file, is refused before anything is opened.
      {"p_rabs",
       "zefpack",
       {"in.bin", "/etc/x", "out.txt"},
       {{"in.bin", "abc"}},
       "",
       2,
       "",
       "/etc/x: Name leads outside the current directory\n"},
      {"p_rup",
       "zefpack",
       {"a/../../x"},
       {{"in.bin", "abc"}},
       "in.bin",
       2,
       "",
       "a/../../x: Name leads outside the current directory\n"},
      {"p_rtemp",
       "zefpack",
       {"in.bin", "sub/.zefunpack-abc123", "out.txt"},
       {{"in.bin", "abc"}},
       "",
       2,
       "",
       "sub/.zefunpack-abc123: Name of a temporary file\n"},
      {"p_rbidi",
       "zefpack",
       {"in.bin",
        "txt\xe2\x80\xae"
        "exe.js",
        "out.txt"},
       {{"in.bin", "abc"}},
       "",
       2,
       "",
       remote_refused},
      {"p_rlong",
       "zefpack",
       {"in.bin", std::string(ZEF_NAME_MAX + 1, 'n'), "out.txt"},
       {{"in.bin", "abc"}},
       "",
       2,
       "",
       "remotefile is too long\n"},
      // Names beyond ASCII: the input's, the one recorded and the output's.
      {"p_utf8",
       "zefpack",
       {"grüße.bin", "Résumé€.pdf", "ausgabe ü.zef"},
       {{"grüße.bin", "data"}},
       "",
       0,
       "",
       "",
       {{"ausgabe ü.zef", reference_section("Résumé€.pdf", "data")}}},
  };
}

std::vector<row> decoder_rows(const target_facts& t) {
  // An input given twice makes its file once: the second time the file is
  // one the run made already, except on DOS, which keeps no such table.
  const bool remade = t.name == "dos";
  auto made_already = [](const std::string& name) { return name + ": Made by this run already\n"; };
  std::string data = random_bytes(5000, 21);
  std::string clean = reference_section("out.bin", data);
  std::string zero_bytes = std::string(50, '\0') + "\x01" + std::string(44, '\0');
  std::string zeros = reference_section("z.bin", zero_bytes);
  std::string cut = clean.substr(0, clean.find("\r\n", 400) + 2);
  std::string big = random_bytes(300000, 22);
  std::string lone_data = random_bytes(100, 23);
  std::string lone_end = without_zero_line(reference_section("le.bin", lone_data));
  std::string ok = reference_section("ok.bin", "fine");
  // The bytes of the lines that arrived before the cut: 45 bytes a line.
  size_t cut_lines = 0;
  for (size_t at = clean.find("\r\n") + 2; at < cut.size(); at = cut.find("\r\n", at) + 2)
    ++cut_lines;
  std::string long_name(5000, 'n');
  // A Ctrl-Z at the start of a data line past the first thousand bytes.
  size_t ctrl_z_at = clean.find("\r\n", 1000) + 2;
  std::string ctrl_z = clean.substr(0, ctrl_z_at) + "\x1a" + clean.substr(ctrl_z_at);
  size_t ctrl_z_lines = 0; // the data lines before it
  for (size_t at = clean.find("\r\n") + 2; at < ctrl_z_at; at = clean.find("\r\n", at) + 2)
    ++ctrl_z_lines;
  // A pattern ending in "." asks for names without an extension where the
  // system's search says so; elsewhere the dot is a character like others.
  row wild_no_ext{"u_noext",
                  "zefunpack",
                  {"d/*."},
                  {{"d/noext", reference_section("noext.bin", "n")},
                   {"d/a.zef", reference_section("a.bin", "a")}}};
  if (t.rules.dot_end_no_extension) {
    wild_no_ext.out = working("d/noext");
    wild_no_ext.made = {{"noext.bin", "n"}};
  } else {
    wild_no_ext.status = 1;
    wild_no_ext.err = "d/*.: {E:not_found}\n";
  }
  auto same_time = [&](bool image) {
    std::string section = reference_section("old.bin", data);
    row r{image ? "u_samtmi" : "u_samtm",
          "zefunpack",
          {},
          {{"in.zef", section}, {"old.bin", std::string(section.size(), 'o')}},
          "in.zef",
          0,
          "",
          "",
          {{"old.bin", data}}};
    r.stamped_like_in = "old.bin";
    r.image = image;
    return r;
  };
  // Case counts in matching only where names fold case.
  row wild_case{"u_wcase", "zefunpack", {"*.ZEF"}, {{"a.zef", reference_section("a.bin", "aa")}}};
  if (t.rules.fold_case) {
    wild_case.out = working("a.zef");
    wild_case.made = {{"a.bin", "aa"}};
  } else {
    wild_case.status = 1;
    wild_case.err = "*.ZEF: {E:not_found}\n";
  }
  row too_long{"u_long",
               "zefunpack",
               {"in.zef"},
               {{"in.zef", reference_section(long_name, "abc")}},
               "",
               4,
               working("in.zef"),
               long_name.substr(0, t.path_max - 1) + "...: {E:too_long}\n"};
  // On a diskette image too, with standard input open on the same disk
  // while the old file is deleted and the new one renamed (DOS), and a
  // temporary file that a stopped run left there.
  row replaced_on_image{"u_repli",
                        "zefunpack",
                        {},
                        {{"in.zef", clean}, {"out.bin", "old"}, {"ZEFUNPAC.$$0", "left"}},
                        "in.zef",
                        0,
                        "",
                        "",
                        {{"out.bin", data}}};
  replaced_on_image.image = true;
  // A hidden file at the name is replaced like any other (on DOS by a
  // plain file).
  row hidden_replaced{"u_replh",
                      "zefunpack",
                      {"in.zef"},
                      {{"in.zef", clean}, {"out.bin", "old"}},
                      "",
                      0,
                      working("in.zef"),
                      "",
                      {{"out.bin", data}}};
  hidden_replaced.image = true;
  hidden_replaced.hidden = {"out.bin"};
  return {
      // An existing file is replaced by the decoded one, also by the bytes
      // of a section cut short; no temporary file is left beside it.
      {"u_repl",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", clean}, {"out.bin", "the file as it was"}},
       "",
       0,
       working("in.zef"),
       "",
       {{"out.bin", data}}},
      replaced_on_image,
      hidden_replaced,
      // A temporary file that a stopped run left (DOS's name for one) is
      // neither taken over nor removed.
      {"u_replft",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", clean}, {"out.bin", "old"}, {"ZEFUNPAC.$$0", "left"}},
       "",
       0,
       working("in.zef"),
       "",
       {{"out.bin", data}}},
      {"u_replcu",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", cut}, {"out.bin", "the file as it was"}},
       "",
       0,
       working("in.zef") + "Short file\n",
       "No end line\n",
       {{"out.bin", data.substr(0, cut_lines * 45)}}},
      // Standard input and a named file; carriage returns anywhere are
      // dropped; sizes past the stream buffers.
      {"u_stdin", "zefunpack", {}, {{"in.zef", clean}}, "in.zef", 0, "", "", {{"out.bin", data}}},
      {"u_crs",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", replace_all(clean, "M", "M\r")}},
       "",
       0,
       working("in.zef"),
       "",
       {{"out.bin", data}}},
      {"u_big",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", reference_section("big.bin", big)}},
       "",
       0,
       working("in.zef"),
       "",
       {{"big.bin", big}}},
      // Ctrl-Z ends text input, from a file and from a redirection: the
      // lines before it are decoded.
      {"u_ctrlz",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", ctrl_z}},
       "",
       0,
       working("in.zef") + "Short file\n",
       "No end line\n",
       {{"out.bin", data.substr(0, 45 * ctrl_z_lines)}}},
      {"u_ctrlzp",
       "zefunpack",
       {},
       {{"in.zef", ctrl_z}},
       "in.zef",
       0,
       "Short file\n",
       "No end line\n",
       {{"out.bin", data.substr(0, 45 * ctrl_z_lines)}}},
      // Damage in transit: LF only, blanks for zeros with trailing blanks
      // stripped; mail header lines in front and text after.
      {"u_lf",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", damaged(zeros)}},
       "",
       0,
       working("in.zef"),
       "",
       {{"z.bin", zero_bytes}}},
      {"u_mail",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", "From: a@b\r\nSubject: x\r\n\r\n" + clean + "-- \r\nsig\r\n"}},
       "",
       0,
       working("in.zef"),
       "",
       {{"out.bin", data}}},
      // Sections cut short, ending wrongly, or not there.
      {"u_cut",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", cut}},
       "",
       0,
       working("in.zef") + "Short file\n",
       "No end line\n",
       {{"out.bin", data.substr(0, 45 * cut_lines)}}},
      {"u_trail",
       "zefunpack",
       {},
       {{"in.zef", replace_all(clean, "end\r\n", "END\r\n")}},
       "in.zef",
       0,
       "",
       "No end line\n",
       {{"out.bin", data}}},
      {"u_none",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", "no section here\r\n"}},
       "",
       0,
       working("in.zef"),
       "No begin line\n"},
      // The zero-count line lost in transit: "end" alone ends the data, with
      // CR LF, with LF, and as the last line without its line feed.
      {"u_end",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", lone_end}},
       "",
       0,
       working("in.zef"),
       "",
       {{"le.bin", lone_data}}},
      {"u_endlf",
       "zefunpack",
       {},
       {{"in.zef", damaged(lone_end)}},
       "in.zef",
       0,
       "",
       "",
       {{"le.bin", lone_data}}},
      {"u_endcut",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", lone_end.substr(0, lone_end.size() - 2)}},
       "",
       0,
       working("in.zef"),
       "No end line\n",
       {{"le.bin", lone_data}}},
      // Wildcards: each argument keeps its own directory part; matches come
      // in byte order of their names; directories and names that do not fit
      // are left out.
      {"u_wild",
       "zefunpack",
       {"*.zef"},
       {{"q.zef", zeros},
        {"p.zef", reference_section("p.bin", "ppp")},
        {"d.zef/", ""},
        {"e.txt", reference_section("e.bin", "no")}},
       "",
       0,
       working("p.zef") + working("q.zef"),
       "",
       {{"p.bin", "ppp"}, {"z.bin", zero_bytes}}},
      {"u_prefix",
       "zefunpack",
       {"in/*.zef", "sub/q.zef", "in/p?.zef", "{dir}/in/p1.zef", "{drive}x.zef"},
       {{"in/p1.zef", reference_section("p1.bin", "1")},
        {"in/p2.zef", reference_section("p2.bin", "22")},
        {"sub/q.zef", reference_section("q.bin", "333")},
        {"x.zef", reference_section("x.bin", "4444")}},
       "",
       remade ? 0 : 4,
       working("in/p1.zef") + working("in/p2.zef") + working("sub/q.zef") + working("in/p1.zef") +
           working("in/p2.zef") + working("{dir}/in/p1.zef") + working("{drive}x.zef"),
       remade ? "" : made_already("p1.bin") + made_already("p2.bin") + made_already("p1.bin"),
       {{"p1.bin", "1"}, {"p2.bin", "22"}, {"q.bin", "333"}, {"x.bin", "4444"}}},
      // Hidden and read-only files match, a directory does not, on a disk
      // whose file system has those attributes.
      [] {
        row r{"u_attrib",
              "zefunpack",
              {"{dir}/in/*.zef"},
              {{"in/a.zef", reference_section("a.bin", "a")},
               {"in/b.zef", reference_section("b.bin", "bb")},
               {"in/c.zef", reference_section("c.bin", "ccc")},
               {"in/d.zef/", ""},
               {"in/e.txt", reference_section("e.bin", "no")}},
              "",
              0,
              working("{dir}/in/a.zef") + working("{dir}/in/b.zef") + working("{dir}/in/c.zef"),
              "",
              {{"a.bin", "a"}, {"b.bin", "bb"}, {"c.bin", "ccc"}}};
        r.image = true;
        r.hidden = {"in/b.zef"};
        r.read_only = {"in/c.zef"};
        return r;
      }(),
      wild_case,
      // A name that only a short 8.3 alias would match is left out.
      {"u_alias",
       "zefunpack",
       {"*.zef"},
       {{"long name.zef1", reference_section("alias.bin", "x")},
        {"a.zef", reference_section("a.bin", "aa")}},
       "",
       0,
       working("a.zef"),
       "",
       {{"a.bin", "aa"}}},
      // A header name that is not UTF-8 (Latin-1 "é"): made as it is, or
      // read in the system's code page.
      {"u_ansi",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", reference_section("caf\xe9.txt", "coffee")}},
       "",
       0,
       working("in.zef"),
       "",
       {{"caf\xe9.txt", "coffee"}}},
      // Files a wildcard run makes are no inputs of the same run, even where
      // they match its pattern and sort after the input that made them.
      {"u_wown",
       "zefunpack",
       {"*.zef"},
       {{"a.zef", reference_section("m.zef", reference_section("loop.bin", "x"))}},
       "",
       0,
       working("a.zef"),
       "",
       {{"m.zef", reference_section("loop.bin", "x")}}},
      // A directory named without wildcards is said to be one.
      {"u_dirarg",
       "zefunpack",
       {"sub"},
       {{"sub/in.zef", clean}},
       "",
       1,
       "",
       "sub: {E:arg_is_dir}\n"},
      // The same on a disk whose directory search sees the entries made while
      // it runs: a.zef carries z1.zef, which carries z2.zef, which carries
      // z3.bin; only a.zef is an input.
      [] {
        std::string z2 = reference_section("z2.zef", reference_section("z3.bin", "3"));
        row r{"u_chain",
              "zefunpack",
              {"*.zef"},
              {{"a.zef", reference_section("z1.zef", z2)}},
              "",
              0,
              working("a.zef"),
              "",
              {{"z1.zef", z2}}};
        r.image = true;
        return r;
      }(),
      // Nor is a temporary file that a decoded file is written to, where
      // the pattern matches its name (DOS's ZEFUNPAC.$$0) and the file made.
      [] {
        row r{"u_wtemp",
              "zefunpack",
              {"zef*.*"},
              {{"zefa.zef", reference_section("zefb.bin", "b")}},
              "",
              0,
              working("zefa.zef"),
              "",
              {{"zefb.bin", "b"}}};
        r.image = true;
        return r;
      }(),
      // An argument that matches nothing ends the run.
      {"u_nomat",
       "zefunpack",
       {"in.zef", "none*.zef", "in.zef"},
       {{"in.zef", clean}},
       "",
       1,
       working("in.zef"),
       "none*.zef: {E:not_found}\n",
       {{"out.bin", data}}},
      // Help and version only as the only argument, switches only in lower
      // case.
      {"u_help", "zefunpack", {"/?"}, {}, "", 0, unpack_help},
      {"u_helpl",
       "zefunpack",
       {"--help"},
       {},
       "",
       0,
       unpack_help + (t.name == "dos" ? "" : unpack_long_help)},
      {"u_ver", "zefunpack", {"--version"}, {}, "", 0, "zefunpack 1.0.0\n"},
      {"u_helpar",
       "zefunpack",
       {"-h", "in.zef"},
       {{"in.zef", clean}},
       "",
       1,
       "",
       "-h: {E:not_found}\n"},
      {"u_upperh", "zefunpack", {"-H"}, {}, "", 1, "", "-H: {E:not_found}\n"},
      // Outputs that cannot be made: a missing directory, a directory, the
      // input itself. A file not made gives status 4 even when a later input
      // decodes.
      {"u_nodir",
       "zefunpack",
       {"nodir.zef", "ok.zef"},
       {{"nodir.zef", reference_section("nodir/x.bin", "abc")}, {"ok.zef", ok}},
       "",
       4,
       working("nodir.zef") + working("ok.zef"),
       "nodir/x.bin: {E:no_dir}\n",
       {{"ok.bin", "fine"}}},
      {"u_dir",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", reference_section("sub", "abc")}, {"sub/", ""}},
       "",
       4,
       working("in.zef"),
       "sub: {E:made_is_dir}\n"},
      {"u_same",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", reference_section("in.zef", "abc")}},
       "",
       4,
       working("in.zef"),
       "in.zef: input and output are the same file\n"},
      // Another input of the run, before or after the one being read, is
      // not replaced: the later mail would be lost.
      {"u_runin",
       "zefunpack",
       {"*.zef"},
       {{"a.zef", reference_section("b.zef", "from a")},
        {"b.zef", reference_section("b.bin", "b")},
        {"c.zef", reference_section("a.zef", "from c")}},
       "",
       4,
       working("a.zef") + working("b.zef") + working("c.zef"),
       "b.zef: Input of this run\na.zef: Input of this run\n",
       {{"b.bin", "b"}}},
      // A later section does not replace a file that the run made.
      {"u_madeal",
       "zefunpack",
       {"a.zef", "b.zef"},
       {{"a.zef", reference_section("same.bin", "first")},
        {"b.zef", reference_section("same.bin", "second")}},
       "",
       4,
       working("a.zef") + working("b.zef"),
       "same.bin: Made by this run already\n",
       {{"same.bin", "first"}}},
      too_long,
      // Standard input is the file its header names: refused, left as it
      // was. Another file of the same size but written at another time is
      // not the input: it is replaced.
      {"u_samein",
       "zefunpack",
       {},
       {{"in.zef", reference_section("in.zef", data)}},
       "in.zef",
       4,
       "",
       "in.zef: input and output are the same file\n"},
      {"u_older",
       "zefunpack",
       {},
       {{"in.zef", reference_section("old.bin", data)},
        {"old.bin", std::string(reference_section("old.bin", data).size(), 'o')}},
       "in.zef",
       0,
       "",
       "",
       {{"old.bin", data}},
       "old.bin"},
      // Nor is another file of the same size and the same time unless its
      // bytes are the input's too: it is replaced. In an ordinary directory
      // and on a disk where files often carry one and the same time.
      same_time(false),
      same_time(true),
      // Control characters in a header name or an argument are shown as "?".
      {"u_ctrl",
       "zefunpack",
       {"in.zef", "ok.zef"},
       {{"in.zef", reference_section("a\x1b[2Jb.bin", "lost")}, {"ok.zef", ok}},
       "",
       4,
       working("in.zef") + working("ok.zef"),
       "a?[2Jb.bin: Name holds control characters\n",
       {{"ok.bin", "fine"}}},
      {"u_argesc", "zefunpack", {"x\x1b.zef"}, {}, "", 1, "", "x?.zef: {E:invalid}\n"},
      // A zero byte does not end a header name: refused, shown as "?".
      {"u_nul",
       "zefunpack",
       {"in.zef", "ok.zef"},
       {{"in.zef", reference_section(std::string(".profile\0.txt", 13), "lost")}, {"ok.zef", ok}},
       "",
       4,
       working("in.zef") + working("ok.zef"),
       ".profile?.txt: Name holds control characters\n",
       {{"ok.bin", "fine"}}},
      // A "begin" line cut by Ctrl-Z is no header: "notes" is not truncated.
      {"u_cuthdr",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", "begin 644 notes\x1a.txt\r\n#86)C\r\n`\r\nend\r\n"}, {"notes", "mine"}},
       "",
       0,
       working("in.zef"),
       "No begin line\n"},
      // C1 and bidirectional controls in a name are control characters
      // where names are UTF-8: refused, and shown as "?".
      {"u_c1",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", reference_section("a\xc2\x9b"
                                     "2J\xe2\x80\xae"
                                     "b.bin",
                                     "lost")}},
       "",
       4,
       working("in.zef"),
       "a?2J?b.bin: Name holds control characters\n"},
      // A name that is not UTF-8 is shown as the name the file would get.
      {"u_ansish",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", reference_section("nodir/caf\xe9.txt", "lost")}},
       "",
       4,
       working("in.zef"),
       "nodir/caf\xe9.txt: {E:no_dir}\n"},
      wild_no_ext,
      // A header name beyond ASCII, in a directory beyond ASCII.
      {"u_utf8",
       "zefunpack",
       {"grüße/*.zef"},
       {{"grüße/brief.zef", reference_section("résumé€.pdf", "CV")}},
       "",
       0,
       working("grüße/brief.zef"),
       "",
       {{"résumé€.pdf", "CV"}}},
      // Paths longer than 260 characters are reached all the same.
      {"u_deep",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", reference_section(std::string(150, 'd') + "/" + std::string(150, 'e') + "/" +
                                         std::string(100, 'f') + ".bin",
                                     "deep")},
        {std::string(150, 'd') + "/" + std::string(150, 'e') + "/", ""}},
       "",
       0,
       working("in.zef"),
       "",
       {{std::string(150, 'd') + "/" + std::string(150, 'e') + "/" + std::string(100, 'f') + ".bin",
         "deep"}}},
  };
}

// Header names of the form of the decoder's own temporary files: the run
// would make its temporary file the target itself. Each is refused, nothing
// is made, and the run goes on; names that only come near the form decode.
// DOS's temporary files are ZEFUNPAC.$$0 to ZEFUNPAC.$$9, also as DOS
// shortens a longer name; the others' are ".zefunpack-" and six letters or
// digits, in any case where names fold case.
std::vector<row> temporary_name_rows(const target_facts& t) {
  std::vector<std::string> taken, near;
  std::string dir_part;
  if (t.rules.header_names == ZEF_RULES_DOS) {
    taken = {"ZEFUNPAC.$$0", "sub\\zefunpac.$$1", "zefunpacked.$$7z"};
    near = {"ZEFUNPAC.$$", "ZEFUNPAC.$0", "ZEFUNPA.$$0", "ZEFUNPAC.$$1/x.bin"};
    dir_part = "ZEFUNPAC.$$1/";
  } else {
    taken = {".zefunpack-a1B2c3", "sub/.zefunpack-zzzzzz"};
    near = {".zefunpack-abcde", ".zefunpack-abcdefg", ".zefunpack-abc_12", "zefunpack-abc123",
            ".zefunpack-abc123/x.bin"};
    dir_part = ".zefunpack-abc123/";
    (t.rules.fold_case ? taken : near).push_back(".ZEFUNPACK-abc123");
  }
  auto inputs = [](const std::vector<std::string>& headers, char first, row* r) {
    for (size_t k = 0; k < headers.size(); ++k) {
      std::string input = std::string(1, char(first + k)) + ".zef";
      r->args.push_back(input);
      r->given[input] = reference_section(headers[k], "data " + std::to_string(k));
      r->out += working(input);
    }
  };
  row refused{"n_temp", "zefunpack", {}, {{"sub/", ""}}, "", 4};
  inputs(taken, 'a', &refused);
  for (const std::string& header : taken)
    refused.err += header + ": Name of a temporary file\n";
  refused.args.push_back("ok.zef");
  refused.given["ok.zef"] = reference_section("ok.bin", "fine");
  refused.out += working("ok.zef");
  refused.made = {{"ok.bin", "fine"}};
  row decoded{"n_tnear", "zefunpack", {}, {{dir_part, ""}}, "", 0};
  inputs(near, 'a', &decoded);
  for (size_t k = 0; k < near.size(); ++k)
    decoded.made[near[k]] = "data " + std::to_string(k);
  // Another run's temporary file (held for itself on Windows, where opening
  // it fails) is no input: a pattern that matches it passes it over.
  row passed{
      "u_skiptm",
      "zefunpack",
      {"*.*"},
      {{taken[0], reference_section("t.bin", "t")}, {"a.zef", reference_section("a.bin", "a")}},
      "",
      0,
      working("a.zef"),
      "",
      {{"a.bin", "a"}}};
  return {refused, decoded, passed};
}

// Header names that some system reads as leading outside the current
// directory, as a device, or as no name at all: one row for each rule, so
// that each target shows it applies its own rules (the rules themselves are
// a unit table on the host). Each refused input is followed by one that
// decodes, to show the run goes on.
std::vector<row> name_rows(const target_facts& t) {
  struct {
    std::string id, header, root_file;
  } names[] = {
      {"n_root", "/zefroot.bin", "zefroot.bin"},
      {"n_broot", "\\zefbroot.bin", "zefbroot.bin"},
      {"n_self", "\\ZEFUNPAC.COM", "ZEFUNPAC.COM"},
      {"n_drive", "C:x.bin", ""},
      {"n_up", "../x.bin", ""},
      {"n_bup", "sub\\..\\..\\x.bin", ""},
      {"n_con", "con.txt", ""},
      {"n_subcon", "sub\\CON", ""},
      {"n_conout", "CONOUT$", ""},
      {"n_wild", "x?.bin", ""},
      // A component of dots only: DOS reads "..." as two levels up.
      {"n_dots", "...\\x.bin", ""},
      {"n_dotsl", "sub\\....", ""},
      {"n_dself", "sub\\....\\ZEFUNPAC.COM", ""},
      // A device's name may end in a colon.
      {"n_concol", "CON:", ""},
      // DOS takes a second dot, or one of the characters it reserves, for no
      // name at all.
      {"n_2dots", "archive.tar.gz", ""},
      {"n_semi", "a;b", ""},
  };
  std::vector<row> rows;
  for (const auto& n : names) {
    row r{n.id,
          "zefunpack",
          {"bad.zef", "ok.zef"},
          {{"bad.zef", reference_section(n.header, "lost")},
           {"ok.zef", reference_section("ok.bin", "fine")},
           {"sub/", ""}}};
    r.out = working("bad.zef") + working("ok.zef");
    r.made = {{"ok.bin", "fine"}};
    r.root_file = n.root_file;
    if (int reason = zef_check_name(n.header.c_str(), t.rules.header_names)) {
      r.status = 4;
      r.err = n.header + ": " + zef_name_reason(reason) + "\n";
    } else {
      r.made[n.header] = "lost";
    }
    rows.push_back(r);
  }
  // The short alias the system gives longdatafile.bin names that file, not
  // a new one, where the system has short aliases.
  row alias{"n_alias",
            "zefunpack",
            {"bad.zef", "ok.zef"},
            {{"bad.zef", reference_section("LONG~ZUA.BIN", "lost")},
             {"ok.zef", reference_section("ok.bin", "fine")},
             {"longdatafile.bin", "original"}},
            "",
            0,
            working("bad.zef") + working("ok.zef"),
            "",
            {{"ok.bin", "fine"}, {"LONG~ZUA.BIN", "lost"}}};
  if (t.short_aliases) {
    alias.status = 4;
    alias.err = "LONG~ZUA.BIN: Name of another file\n";
    alias.made.erase("LONG~ZUA.BIN");
  }
  rows.push_back(alias);
  for (row& r : temporary_name_rows(t))
    rows.push_back(r);
  return rows;
}

// What DOS's file system does that a name cannot tell: a second drive
// letter on the same folder, read-only files that the FAT driver would
// delete, the temporary names ZEFUNPAC.$$0-$$9 taken, paths past DOS's
// limit, arguments that end in a separator.
std::vector<row> dos_file_rows(const std::string& data) {
  std::string out_bin = reference_section("out.bin", data);
  // The decoder started as E:\...\ZEFUNPAC.COM with E: on its own folder:
  // the names differ, the bytes are the program's own.
  row self_e{"d_selfe", "zefunpack", {"a.zef", "b.zef"}};
  self_e.own_copy = self_e.program_on_e = true;
  // The same with the current directory reached through E:.
  row self_cwd{"d_selfcw", "zefunpack", {"a.zef"}};
  self_cwd.own_copy = self_cwd.run_on_e = true;
  for (row* r : {&self_e, &self_cwd}) {
    r->status = 4;
    const std::string headers[] = {"ZEFUNPAC.COM", "zefunpac.com"};
    for (size_t k = 0; k < r->args.size(); ++k) {
      r->given[r->args[k]] = reference_section(headers[k], data);
      r->out += working(r->args[k]);
      r->err += headers[k] + ": Access denied\n";
    }
  }
  // The encoder's output is its input through E:, and so is the decoder's.
  row pack_e{"d_packe",
             "zefpack",
             {"f.txt", "x", "E:f.txt"},
             {{"f.txt", data}},
             "",
             4,
             "",
             "E:f.txt: input and output are the same file\n"};
  row unpack_e{
      "d_unpke", "zefunpack", {"E:in.zef"},        {{"in.zef", reference_section("in.zef", data)}},
      "",        4,           working("E:in.zef"), "in.zef: input and output are the same file\n"};
  // A read-only file on a FAT image is no file to replace, for either
  // program.
  row read_only{
      "d_ronly", "zefunpack", {"in.zef"},        {{"in.zef", out_bin}, {"out.bin", "kept"}},
      "",        4,           working("in.zef"), "out.bin: Access denied\n"};
  read_only.image = true;
  read_only.read_only = {"out.bin"};
  row pack_read_only{
      "d_pkro", "zefpack", {"in.bin", "x", "out.txt"}, {{"in.bin", data}, {"out.txt", "kept"}}, "",
      4,        "",        "out.txt: Access denied\n"};
  pack_read_only.image = true;
  pack_read_only.read_only = {"out.txt"};
  // All ten temporary names taken: the message says which files to delete.
  row taken{"d_tmpful",
            "zefunpack",
            {"in.zef"},
            {{"in.zef", out_bin}},
            "",
            4,
            working("in.zef"),
            "out.bin: Temporary names taken: delete ZEFUNPAC.$$? beside it\n"};
  for (char d = '0'; d <= '9'; ++d)
    taken.given[std::string("ZEFUNPAC.$$") + d] = "left";
  // A directory at a temporary name is passed over.
  row dir_at_temp{"d_tmpdir",
                  "zefunpack",
                  {"in.zef"},
                  {{"in.zef", out_bin}, {"out.bin", "old"}, {"ZEFUNPAC.$$0/", ""}},
                  "",
                  0,
                  working("in.zef"),
                  "",
                  {{"out.bin", data}}};
  // The same on a diskette image, whose FAT driver would make a second entry
  // of the name beside the directory if it were asked to create the file.
  row dir_at_temp_image = dir_at_temp;
  dir_at_temp_image.id = "d_tmpdri";
  dir_at_temp_image.image = true;
  // Nor does the encoder make an entry beside a directory at its output's
  // name.
  row pack_dir{"d_pkdir", "zefpack", {"in.bin", "x", "sub"}, {{"in.bin", data}, {"sub/", ""}}, "",
               4,         "",        "sub: Is a directory\n"};
  pack_dir.image = true;
  // DOS cuts a longer name to eight characters and a longer extension to
  // three: such a name is made only where nothing is at the name DOS makes
  // of it, neither what an earlier section made for another long name nor
  // the user's own file.
  row shortened{"d_short",
                "zefunpack",
                {"a.zef", "b.zef", "c.zef", "d.zef"},
                {{"a.zef", reference_section("LongFileName1.txt", "first")},
                 {"b.zef", reference_section("LongFileName2.txt", "second")},
                 {"c.zef", reference_section("report.html", "lost")},
                 {"d.zef", reference_section("sub\\report.html", "new")},
                 {"report.htm", "mine"},
                 {"sub/", ""}},
                "",
                4,
                working("a.zef") + working("b.zef") + working("c.zef") + working("d.zef"),
                "LongFileName2.txt: Name of another file\nreport.html: Name of another file\n",
                {{"longfile.txt", "first"}, {"sub/report.htm", "new"}}};
  shortened.image = true;
  // Directories past DOS's path limit, which DOS itself reports as a path
  // not found.
  std::string deep;
  for (int k = 0; k < 8; ++k)
    deep += "abcdefg" + std::to_string(k) + "\\";
  deep += "x.bin";
  row too_deep{
      "d_deep", "zefunpack", {"in.zef"},        {{"in.zef", reference_section(deep, data)}},
      "",       4,           working("in.zef"), deep + ": File name too long\n"};
  // A directory named with a separator at its end, a drive's root too; a
  // missing one is not found (DOS's search for "nodir/*.*" finds files).
  row sub_sep{"d_subsep", "zefunpack", {"sub\\"}, {{"sub/in.zef", out_bin}},
              "",         1,           "",        "sub\\: Is a directory\n"};
  row no_dir_sep{"d_nosep", "zefunpack", {"nodir/"}, {}, "", 1, "", "nodir/: {E:arg_no_dir}\n"};
  row no_drive{"d_nodrv", "zefunpack", {"q:\\"}, {}, "", 1, "", "q:\\: Path not found\n"};
  row root_sep{
      "d_rootsp", "zefunpack", {"{drive}\\"}, {}, "", 1, "", "{drive}\\: Is a directory\n"};
  // A root directory without a free entry for a new file, the decoder's
  // temporary file or the encoder's output. The rows there share its files:
  // each names them all. The diskette's volume label, an entry of that root
  // directory, is no name for a file either.
  tree in_full_root{
      {"in.zef", out_bin}, {"label.zef", reference_section("zeffull", data)}, {"out.bin", "old"}};
  row root_full{"d_rootfl", "zefunpack", {"in.zef"},        in_full_root,
                "",         4,           working("in.zef"), "out.bin: Directory is full\n"};
  row pack_root_full{"d_pkfull", "zefpack", {"in.zef", "x", "new.txt"},    in_full_root, "",
                     4,          "",        "new.txt: Directory is full\n"};
  row label{
      "d_label", "zefunpack", {"label.zef"},        in_full_root,
      "",        4,           working("label.zef"), "zeffull: Name of the disk's volume label\n"};
  for (row* r : {&root_full, &pack_root_full, &label})
    r->root_full = true;
  return {self_e,   self_cwd,    pack_e,
          unpack_e, read_only,   pack_read_only,
          taken,    dir_at_temp, dir_at_temp_image,
          pack_dir, shortened,   too_deep,
          sub_sep,  no_dir_sep,  root_sep,
          no_drive, root_full,   pack_root_full,
          label};
}

// What only DOS has: devices that a driver adds, a memory block of a given
// size, a full diskette.
std::vector<row> dos_rows() {
  std::string data = random_bytes(3000, 31);
  std::string out_bin = reference_section("out.bin", data);
  // Escape sequences that would clear the screen if they reached it.
  std::string to_screen = "\x1b[2J\x1b[1;1HC:\\>" + data;
  row device{"d_emm",
             "zefunpack",
             {"in.zef"},
             {{"in.zef", reference_section("EMMXXXX0", to_screen)}},
             "",
             4,
             working("in.zef"),
             "EMMXXXX0: Name of a device\n"};
  // Too little memory: refused before anything is touched, and the batch
  // goes on with DOS's memory chain whole. With the memory README states,
  // the decoder works.
  row unpack_low{"d_memlow", "zefunpack", {}, {{"in.zef", out_bin}},
                 "in.zef",   255,         "", "Not enough memory\n"};
  unpack_low.free_paragraphs = 1024;
  row pack_low{"d_pklow", "zefpack", {"x"}, {{"in.bin", data}},
               "in.bin",  255,       "",    "Not enough memory\n"};
  pack_low.free_paragraphs = 1024;
  row unpack_enough{"d_memok", "zefunpack", {}, {{"in.zef", out_bin}}, "in.zef",
                    0,         "",          "", {{"out.bin", data}}};
  unpack_enough.free_paragraphs = 28 * 64;
  // A full disk: the first write fails and says so; the file of the name
  // stays as it was, and no temporary file is left.
  row full{"d_full",
           "zefunpack",
           {"in.zef"},
           {{"in.zef", out_bin}, {"out.bin", "the file as it was"}},
           "",
           4,
           working("in.zef"),
           "out.bin: Insufficient disk space\n"};
  full.full_disk = true;
  // zefpack on a full disk likewise: zefdoc stays as it was (replacing it
  // needs room for both copies).
  row pack_full{"d_pkdisk",
                "zefpack",
                {"in.bin", "x", "out.txt"},
                {{"in.bin", data}, {"out.txt", "the file as it was"}},
                "",
                4,
                "",
                "out.txt: Insufficient disk space\n"};
  pack_full.full_disk = true;
  // Headers that name the running decoder's own file, in the directory it
  // was started from: every later run would execute what the data brought.
  row self{"d_self", "zefunpack", {"a.zef", "b.zef", "c.zef"}};
  self.status = 4;
  self.own_copy = true;
  const std::string headers[] = {"ZEFUNPAC.COM", "zefunpac.com", ".\\ZEFUNPAC.COM"};
  for (size_t k = 0; k < 3; ++k) {
    const std::string& header = headers[k];
    std::string input = std::string(1, char('a' + k)) + ".zef";
    self.given[input] = reference_section(header, data);
    self.out += working(input);
    self.err += header + ": Access denied\n";
  }
  // More matches than the program's segment can list: that argument is
  // lost with "Not enough memory", the next one is decoded, and the run ends
  // with status 4.
  row many{"d_many",
           "zefunpack",
           {"f*.zef", "ok.zef"},
           {{"ok.zef", reference_section("ok.bin", "fine")}},
           "",
           4,
           working("ok.zef"),
           "f*.zef: Not enough memory\n",
           {{"ok.bin", "fine"}}};
  for (int k = 0; k < 4000; ++k)
    many.given["f" + std::to_string(10000 + k).substr(1) + ".zef"] = "";
  std::vector<row> rows{device, unpack_low, pack_low, unpack_enough, full, pack_full, self, many};
  for (row& r : dos_file_rows(data))
    rows.push_back(r);
  return rows;
}

} // namespace

// The long options of zefunpack and "-" for both programs, where the
// programs take them (not DOS).
std::vector<row> option_rows() {
  std::string good = reference_section("a.txt", "abc");
  std::string hostile = reference_section("../x", "x");
  std::string cut = reference_section("c.bin", std::string(100, 'c'));
  cut = cut.substr(0, cut.find("\r\n", cut.find("\r\n") + 2) + 2); // header, first line
  std::string no_end = replace_all(reference_section("n.txt", "abc"), "end\r\n", "");
  std::string mail = "From a\n" + reference_section("one.txt", "1") + "text\n" +
                     reference_section("two.txt", "2") + hostile + reference_section("four", "4");
  std::string twice = mail + reference_section("one.txt", "again");
  const std::string outside = "../x: Name leads outside the current directory\n";
  const std::string try_help = "Try 'zefunpack --help' for more information.\n";
  return {
      {"o_list",
       "zefunpack",
       {"--list", "good.zef", "out.zef", "cut.zef", "noend.zef"},
       {{"good.zef", good}, {"out.zef", hostile}, {"cut.zef", cut}, {"noend.zef", no_end}},
       "",
       4,
       working("good.zef") + "755 3 complete a.txt\n" + working("out.zef") + "755 1 refused " +
           outside + working("cut.zef") + "755 45 short c.bin\n" + working("noend.zef") +
           "755 3 no end n.txt\n"},
      {"o_stdout",
       "zefunpack",
       {"--stdout", "good.zef", "cut.zef"},
       {{"good.zef", good}, {"cut.zef", cut}},
       "",
       0,
       "abc" + std::string(45, 'c'),
       working("good.zef") + working("cut.zef") + "Short file\nNo end line\n"},
      {"o_dir",
       "zefunpack",
       {"--directory=sub", "good.zef", "out.zef"},
       {{"good.zef", good}, {"out.zef", hostile}, {"sub/", ""}},
       "",
       4,
       working("good.zef") + working("out.zef"),
       outside,
       {{"sub/a.txt", "abc"}}},
      {"o_nodir",
       "zefunpack",
       {"--directory", "none", "good.zef"},
       {{"good.zef", good}},
       "",
       2,
       "",
       "none: {E:not_found}\n"},
      {"o_noclob",
       "zefunpack",
       {"--no-clobber", "good.zef", "noend.zef"},
       {{"good.zef", good}, {"noend.zef", no_end}, {"a.txt", "old"}},
       "",
       4,
       working("good.zef") + working("noend.zef"),
       "a.txt: File exists\nNo end line\n",
       {{"n.txt", "abc"}}},
      {"o_all",
       "zefunpack",
       {"--all", "mail.box"},
       {{"mail.box", mail}},
       "",
       4,
       working("mail.box"),
       outside,
       {{"one.txt", "1"}, {"two.txt", "2"}, {"four", "4"}}},
      // A name twice: the run keeps the first, and the listing says so.
      {"o_twice",
       "zefunpack",
       {"--all", "mail.box"},
       {{"mail.box", twice}},
       "",
       4,
       working("mail.box"),
       outside + "one.txt: Made by this run already\n",
       {{"one.txt", "1"}, {"two.txt", "2"}, {"four", "4"}}},
      {"o_lstall",
       "zefunpack",
       {"--list", "--all", "mail.box"},
       {{"mail.box", twice}},
       "",
       4,
       working("mail.box") + "755 1 complete one.txt\n755 1 complete two.txt\n755 1 refused " +
           outside + "755 1 complete four\n755 5 refused one.txt: Made by this run already\n"},
      {"o_strict",
       "zefunpack",
       {"--strict", "junk.zef", "noend.zef"},
       {{"junk.zef", "text\n"}, {"noend.zef", no_end}},
       "",
       3,
       working("junk.zef") + working("noend.zef"),
       "No begin line\nNo end line\n",
       {{"n.txt", "abc"}}},
      {"o_dash",
       "zefunpack",
       {"--all", "good.zef", "-"},
       {{"good.zef", good}, {"mail.box", mail}},
       "mail.box",
       4,
       working("good.zef"),
       outside,
       {{"a.txt", "abc"}, {"one.txt", "1"}, {"two.txt", "2"}, {"four", "4"}}},
      {"o_unkn",
       "zefunpack",
       {"--lsit", "good.zef"},
       {{"good.zef", good}},
       "",
       2,
       "",
       "zefunpack: unknown option '--lsit'\n" + try_help},
      {"o_late",
       "zefunpack",
       {"--", "--all"},
       {{"--all", good}},
       "",
       0,
       working("--all"),
       "",
       {{"a.txt", "abc"}}},
      {"p_dash",
       "zefpack",
       {"-", "-", "-"},
       {{"in.bin", "abc"}},
       "in.bin",
       0,
       reference_section("-", "abc")},
      {"p_dashf",
       "zefpack",
       {"in.bin", "--x", "-"},
       {{"in.bin", "abc"}},
       "",
       0,
       reference_section("--x", "abc")},
      {"p_dashin",
       "zefpack",
       {"-", "x", "out.txt"},
       {{"in.bin", "abc"}},
       "in.bin",
       0,
       "",
       "",
       {{"out.txt", reference_section("x", "abc")}}},
  };
}

std::vector<row> conformance_rows(const target_facts& t) {
  std::vector<row> rows = encoder_rows(t);
  for (row& r : option_rows())
    rows.push_back(r);
  for (row& r : decoder_rows(t))
    rows.push_back(r);
  for (row& r : name_rows(t))
    rows.push_back(r);
  for (row& r : dos_rows())
    rows.push_back(r);
  return rows;
}

// The one place that says which rows cannot apply to which target, and why.
// Each line names the targets it holds for: "qemu" is the native programs
// on other processors, "web" the web module's calls as the page makes them.
std::vector<std::pair<std::string, std::string>> skipped_rows(const std::string& target) {
  // The rows of DOS's own faults: every other target skips them.
  const std::string all_but_dos = "native qemu windows web";
  const std::string dos_memory = "only DOS gives a program a memory block of a set size";
  const std::string dos_drives = "only DOS runs the rows with a second drive letter on one folder";
  const std::string fat_read_only = "the read-only attribute of a FAT image is DOS's";
  const std::string dos_temp = "ZEFUNPAC.$$0-$$9 are the DOS programs' temporary names";
  const std::string dos_name = "DOS names are eight plus three characters of one code page";
  const std::string dos_no_run_files =
      "the DOS programs keep no table of the run's own files (only their own program's)";
  const std::string no_quoting = "the DOS command line has no quoting: ";
  const std::string wine_handles =
      "wine gives handles made from shell redirections no identity to compare";
  // The page takes files a user chose and offers what it makes as
  // downloads; it has no command line.
  const std::string page_no_switches =
      "the page has no command line: no switches, no usage, a chosen file's name is data";
  const std::string page_chosen =
      "the page reads only files a user chose: none is missing or a folder";
  const std::string page_download = "the page writes no file: what it makes is a download";
  const std::string page_no_wildcards = "the page has no wildcards: a user chooses the files";
  const std::string page_no_shell = "the page has no shell to append its output to a file";
  const std::string dos_options =
      "the DOS programs keep their command line and size: no options, \"-\" is a file name";
  const std::string page_options = "the page has no command line: it chooses what options choose";
  const std::string page_no_folders =
      "the page makes no folders: a file is offered under its name whatever folders it names";
  const struct {
    std::string targets, id, why;
  } skips[] = {
      {"dos", "p_rempty", no_quoting + "an empty argument cannot be typed"},
      {"dos", "p_rspace", no_quoting + "a blank always splits arguments"},
      {"dos", "p_rstdin", no_quoting + "an empty argument cannot be typed"},
      {"dos", "p_utf8", dos_name},
      {"dos", "p_rbidi", dos_name},
      {"dos", "p_rlong", "DOS command lines end at 127 characters"},
      {"dos", "u_utf8", dos_name},
      {"dos", "u_deep", "DOS paths end at 127 characters"},
      {"dos", "u_alias", "DOS names are eight plus three characters: there is no long name"},
      {"dos", "u_ansi", dos_name},
      {"dos", "u_argesc", "DOS splits no control characters into arguments"},
      {"dos", "u_c1", dos_name},
      {"dos", "u_ansish", dos_name},
      {"dos", "n_alias", "DOSBox gives the host's long names short names of its own"},
      {all_but_dos, "d_emm", "EMMXXXX0 is a device only where a DOS driver adds it"},
      {all_but_dos, "d_memlow", dos_memory},
      {all_but_dos, "d_pklow", dos_memory},
      {all_but_dos, "d_memok", dos_memory},
      {all_but_dos, "d_self", "only the DOS programs are .COM files named by a header line"},
      {"dos", "u_runin", dos_no_run_files},
      {"dos", "u_madeal", dos_no_run_files},
      {"web", "u_runin", page_no_wildcards},
      {"web", "u_madeal", page_download},
      {"native qemu web", "d_full",
       "a full disk is a diskette image under DOSBox; the end-to-end tests fill files on POSIX"},
      {"windows", "d_full",
       "a full disk under wine needs a wine server in a mount namespace of its own: "
       "wine_replace_test.cpp fills one"},
      {"native qemu web", "d_pkdisk",
       "a full disk is a diskette image under DOSBox; zefpack_replace_test.cpp fills one on POSIX"},
      {"windows", "d_pkdisk", "a full disk under wine needs a wine server of its own"},
      {"windows", "p_app1", wine_handles},
      {"windows", "p_app2", wine_handles},
      {"windows", "u_samein", wine_handles},
      {all_but_dos, "d_many", "only the DOS programs list the matches in a 64 KiB segment"},
      {all_but_dos, "d_selfe", dos_drives},
      {all_but_dos, "d_selfcw", dos_drives},
      {all_but_dos, "d_packe", dos_drives},
      {all_but_dos, "d_unpke", dos_drives},
      {all_but_dos, "d_ronly", fat_read_only},
      {all_but_dos, "d_pkro", fat_read_only},
      {all_but_dos, "d_tmpful", dos_temp},
      {all_but_dos, "d_tmpdir", dos_temp},
      {all_but_dos, "d_tmpdri", dos_temp},
      {all_but_dos, "d_pkdir", "only DOSBox's FAT images make a second entry beside a directory"},
      {all_but_dos, "d_short", "only DOS cuts names to eight plus three characters"},
      {all_but_dos, "d_rootfl", "only a FAT root directory has a fixed number of entries"},
      {all_but_dos, "d_pkfull", "only a FAT root directory has a fixed number of entries"},
      {all_but_dos, "d_label", "only a FAT diskette has a volume label among its entries"},
      {all_but_dos, "d_deep", "a path of 80 characters is DOS's limit"},
      {"native qemu web", "d_subsep",
       "\\ separates directories on DOS and Windows only; u_dirarg covers POSIX"},
      {"native qemu web", "d_rootsp", "a drive's root is DOS's and Windows' only"},
      {"native qemu web", "d_nodrv", "drive letters are DOS's and Windows' only"},
      {"windows", "d_nodrv", "wine maps drive letters of its own; DOS's text for a missing one"},
      {"dos", "o_list", dos_options},
      {"dos", "o_stdout", dos_options},
      {"dos", "o_dir", dos_options},
      {"dos", "o_nodir", dos_options},
      {"dos", "o_noclob", dos_options},
      {"dos", "o_all", dos_options},
      {"dos", "o_strict", dos_options},
      {"dos", "o_twice", dos_options},
      {"dos", "o_lstall", dos_options},
      {"dos", "o_dash", dos_options},
      {"dos", "o_unkn", dos_options},
      {"dos", "o_late", dos_options},
      {"dos", "p_dash", dos_options},
      {"dos", "p_dashf", dos_options},
      {"dos", "p_dashin", dos_options},
      {"web", "o_list", page_options},
      {"web", "o_stdout", page_options},
      {"web", "o_dir", page_options},
      {"web", "o_nodir", page_options},
      {"web", "o_noclob", page_options},
      {"web", "o_all", page_options},
      {"web", "o_strict", page_options},
      {"web", "o_twice", page_options},
      {"web", "o_lstall", page_options},
      {"web", "o_dash", page_options},
      {"web", "o_unkn", page_options},
      {"web", "o_late", page_options},
      {"web", "p_dash", page_options},
      {"web", "p_dashf", page_options},
      {"web", "p_dashin", page_options},
      {"web", "p_help", page_no_switches},
      {"web", "p_helpl", page_no_switches},
      {"web", "p_help3", page_no_switches},
      {"web", "p_ver", page_no_switches},
      {"web", "p_usage0", page_no_switches},
      {"web", "p_usage2", page_no_switches},
      {"web", "u_help", page_no_switches},
      {"web", "u_helpl", page_no_switches},
      {"web", "u_ver", page_no_switches},
      {"web", "u_helpar", page_no_switches},
      {"web", "u_upperh", page_no_switches},
      {"web", "p_noin", page_chosen},
      {"web", "p_dirin", page_chosen},
      {"web", "u_dirarg", page_chosen},
      {"web", "u_nomat", page_chosen},
      {"web", "u_argesc", page_chosen},
      {"web", "p_nodir", page_download},
      {"web", "p_same", page_download},
      {"web", "p_sameup", page_download},
      {"web", "p_sameab", page_download},
      {"web", "p_samecs", page_download},
      {"web", "u_same", page_download},
      {"web", "u_samein", page_download},
      {"web", "u_nodir", page_no_folders},
      {"web", "u_dir", page_no_folders},
      {"web", "u_c1", page_no_folders},
      {"web", "u_ansish", page_no_folders},
      {"web", "p_app1", page_no_shell},
      {"web", "p_app2", page_no_shell},
      {"web", "p_appoth", page_no_shell},
      {"web", "u_wild", page_no_wildcards},
      {"web", "u_prefix", page_no_wildcards},
      {"web", "u_attrib", page_no_wildcards},
      {"web", "u_wcase", page_no_wildcards},
      {"web", "u_alias", page_no_wildcards},
      {"web", "u_wown", page_no_wildcards},
      {"web", "u_chain", page_no_wildcards},
      {"web", "u_wtemp", page_no_wildcards},
      {"web", "u_skiptm", page_no_wildcards},
      {"web", "u_noext", page_no_wildcards},
      {"web", "u_utf8", page_no_wildcards},
      {"web", "d_nosep", page_no_wildcards},
  };
  std::vector<std::pair<std::string, std::string>> list;
  for (const auto& s : skips)
    if ((" " + s.targets + " ").find(" " + target + " ") != std::string::npos)
      list.emplace_back(s.id, s.why);
  return list;
}

std::string not_applicable(const std::string& target, const std::string& id) {
  for (const auto& [skipped, why] : skipped_rows(target))
    if (skipped == id) return why;
  return "";
}
