// The Windows programs under wine, case by case against the POSIX build: the
// same inputs must give the same exit status, the same standard output and
// standard error (CR LF line ends and the system's error texts on Windows),
// and the same files left in the case directory, byte for byte.
//
// Every case gets a directory of its own on both sides. The whole table runs
// against one wineserver of the test's own prefix, started before the first
// case and stopped after the last: each program start then costs tens of
// milliseconds instead of seconds. The server is started with its output
// detached, or ctest would wait for it to close the test's pipes.
#include <gtest/gtest.h>

#include <algorithm>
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

// "{dir}" in an argument stands for the case directory as an absolute path:
// "Z:\..." on Windows (wine's drive for the host's root), "/..." on POSIX.
const std::string dir_token = "{dir}";

struct win_case {
  std::string id;                // case directory
  std::string program;           // "zefpack" or "zefunpack"
  std::vector<std::string> args; // as typed at a Windows prompt
  std::map<std::string, std::string>
      files;              // inputs by "/"-separated path; "/" at the end: a directory
  std::string stdin_file; // standard input redirected from it; empty: from an empty file
  std::vector<std::string> posix_args; // when not the Windows ones with "/" for "\"
  replacements posix_to_win;           // text of POSIX messages that Windows words differently
  replacements file_names;             // names of files that Windows creates differently
};

std::string host_program(const std::string& name) {
  return name == "zefpack" ? ZEFPACK : ZEFUNPACK;
}

// How a Windows program sees a host path through wine's drive Z:.
std::string win_path(const std::string& host) {
  std::string w = host;
  std::replace(w.begin(), w.end(), '/', '\\');
  return "Z:" + w;
}

std::vector<win_case> encoder_cases() {
  std::string mixed = "a\r\nb\nc\rd\x1a"
                      "e\x1a\r\n";
  std::string big = random_bytes(300000, 10); // more than two stream buffers
  return {
      {"p_empty", "zefpack", {"x"}, {{"empty.bin", ""}}, "empty.bin"},
      {"p_one", "zefpack", {"in.bin", "one", "out.txt"}, {{"in.bin", "\x80"}}},
      {"p_45", "zefpack", {"in.bin", "n45", "out.txt"}, {{"in.bin", random_bytes(45, 1)}}},
      {"p_46", "zefpack", {"n46"}, {{"in.bin", random_bytes(46, 2)}}, "in.bin"},
      {"p_big_file", "zefpack", {"in.bin", "big.bin", "out.txt"}, {{"in.bin", big}}},
      {"p_big_pipe", "zefpack", {"big.bin"}, {{"in.bin", big}}, "in.bin"},
      // Ctrl-Z and CR are data to the encoder, from a file and from a redirection.
      {"p_ctrl_file", "zefpack", {"in.bin", "t", "out.txt"}, {{"in.bin", mixed}}},
      {"p_ctrl_pipe", "zefpack", {"t"}, {{"in.bin", mixed}}, "in.bin"},
      // Unicode names: the input's, the one recorded and the output's.
      {"p_unicode",
       "zefpack",
       {"grüße.bin", "Résumé €.pdf", "ausgabe ü.zef"},
       {{"grüße.bin", random_bytes(100, 4)}}},
      // Help, usage and open failures with the system's texts.
      {"p_help", "zefpack", {"/?"}},
      {"p_usage_3", "zefpack", {"-h", "in.bin", "out.txt"}, {{"in.bin", "abc"}}},
      {"p_usage_0", "zefpack", {}},
      {"p_no_input", "zefpack", {"none.bin", "x", "out.txt"}},
      {"p_no_dir",
       "zefpack",
       {"in.bin", "x", "nodir\\out.txt"},
       {{"in.bin", "abc"}},
       "",
       {},
       {{"No such file or directory", "Path not found."}}},
      // The output may not truncate the input, however it is spelled: other
      // separators, another case, an absolute path with a drive.
      {"p_same_dot", "zefpack", {"in.bin", "x", ".\\in.bin"}, {{"in.bin", "abc"}}},
      {"p_same_case",
       "zefpack",
       {"in.bin", "x", "..\\p_same_case\\IN.BIN"},
       {{"in.bin", "abc"}},
       "",
       {"in.bin", "x", "../p_same_case/in.bin"}},
      {"p_same_abs", "zefpack", {"in.bin", "x", dir_token + "\\in.bin"}, {{"in.bin", "abc"}}},
      // Long switches; only as the only argument.
      {"p_help_long", "zefpack", {"--help"}},
      {"p_version", "zefpack", {"--version"}},
      // A remote name the receiver could not take is refused before
      // anything is read or written: zefdoc is not created.
      {"p_remote_empty", "zefpack", {"in.bin", "", "out.txt"}, {{"in.bin", "abc"}}},
      {"p_remote_space", "zefpack", {"in.bin", "my file", "out.txt"}, {{"in.bin", "abc"}}},
      {"p_remote_stdin", "zefpack", {""}, {{"in.bin", "abc"}}, "in.bin"},
      // A directory as infile fails before zefdoc is opened, so an existing
      // zefdoc keeps its content.
      {"p_dir_input",
       "zefpack",
       {"sub", "x", "out.txt"},
       {{"sub/", ""}, {"out.txt", "keep"}},
       "",
       {},
       {{"Is a directory", "Access denied."}}},
  };
}

// The section without its zero-count line: "end" alone ends the data.
std::string without_zero_line(const std::string& section) {
  return replace_all(section, "`\r\nend\r\n", "end\r\n");
}

std::vector<win_case> decoder_cases() {
  std::string clean = reference_section("out.bin", random_bytes(5000, 21));
  std::string ok = reference_section("ok.bin", "fine");
  std::string lone_end = without_zero_line(reference_section("le.bin", random_bytes(100, 23)));
  std::string zeros =
      reference_section("z.bin", std::string(50, '\0') + "\x01" + std::string(44, '\0'));
  std::string cut = clean.substr(0, clean.find("\r\n", 400) + 2);
  std::string crs = replace_all(clean, "M", "M\r");
  std::string ctrl_z = clean.substr(0, 1000) + "\x1a" + clean.substr(1000);
  std::string deep = std::string(150, 'd') + "/" + std::string(150, 'e') + "/" +
                     std::string(100, 'f') + ".bin"; // past the 260 characters of plain calls
  return {
      // Standard input and a named file; CRs anywhere are dropped, Ctrl-Z
      // ends the input.
      {"u_stdin", "zefunpack", {}, {{"in.zef", clean}}, "in.zef"},
      {"u_crs", "zefunpack", {"in.zef"}, {{"in.zef", crs}}},
      {"u_lf", "zefunpack", {"in.zef"}, {{"in.zef", damaged(zeros)}}},
      {"u_ctrl_z_file", "zefunpack", {"in.zef"}, {{"in.zef", ctrl_z}}},
      {"u_ctrl_z_pipe", "zefunpack", {}, {{"in.zef", ctrl_z}}, "in.zef"},
      {"u_big",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", reference_section("big.bin", random_bytes(300000, 22))}}},
      {"u_mail",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", "From: a@b\r\nSubject: x\r\n\r\n" + clean + "-- \r\nsig\r\n"}}},
      // Sections that are cut short, end wrongly or are not there.
      {"u_cut", "zefunpack", {"in.zef"}, {{"in.zef", cut}}},
      {"u_trailer",
       "zefunpack",
       {},
       {{"in.zef", replace_all(clean, "end\r\n", "END\r\n")}},
       "in.zef"},
      {"u_none", "zefunpack", {"in.zef"}, {{"in.zef", "no section here\r\n"}}},
      // Wildcards: matches in byte order of their names; a directory and a
      // name that only an 8.3 alias would match are left out.
      {"u_wild",
       "zefunpack",
       {"*.zef"},
       {{"q.zef", zeros},
        {"P.zef", reference_section("p.bin", "ppp")},
        {"long name.zef1", reference_section("alias.bin", "x")},
        {"d.zef/", ""}}},
      // Case is ignored in matching, as the file system ignores it.
      {"u_wild_case",
       "zefunpack",
       {"*.ZEF"},
       {{"a.zef", reference_section("a.bin", "aa")}},
       "",
       {"*.zef"}},
      // Each argument keeps its own directory prefix: "\", "/", a drive.
      {"u_prefixes",
       "zefunpack",
       {"in\\*.zef", "sub/q.zef", "in\\p?.zef", "Z:x.zef", dir_token + "\\in\\p1.zef"},
       {{"in/p1.zef", reference_section("p1.bin", "1")},
        {"in/p2.zef", reference_section("p2.bin", "22")},
        {"sub/q.zef", reference_section("q.bin", "333")},
        {"x.zef", reference_section("x.bin", "4444")}},
       "",
       {"in/*.zef", "sub/q.zef", "in/p?.zef", "x.zef", dir_token + "/in/p1.zef"},
       {{"Working with in/", "Working with in\\"}, {"Working with x.zef", "Working with Z:x.zef"}}},
      // Unicode: a directory in the argument, a name in the header.
      {"u_unicode",
       "zefunpack",
       {"Grüße\\*.zef"},
       {{"Grüße/brief.zef", reference_section("résumé €.pdf", "CV")}},
       "",
       {},
       {{"Grüße/", "Grüße\\"}}},
      // A header name that is not UTF-8 is read in the ANSI code page
      // (Western European under wine's C.UTF-8 locale: 0xE9 is "é").
      {"u_ansi",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", reference_section("caf\xe9.txt", "coffee")}},
       "",
       {},
       {},
       {{"caf\xe9.txt", "café.txt"}}},
      // An argument that matches nothing ends the run.
      {"u_no_match", "zefunpack", {"in.zef", "none*.zef", "in.zef"}, {{"in.zef", clean}}},
      {"u_help", "zefunpack", {"/?"}},
      {"u_help_args", "zefunpack", {"-h", "in.zef"}, {{"in.zef", clean}}},
      // Outputs that cannot be made: a missing directory, a directory, the
      // input itself.
      {"u_no_dir",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", reference_section("nodir/x.bin", "abc")}},
       "",
       {},
       {{"No such file or directory", "Path not found."}}},
      {"u_dir",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", reference_section("sub", "abc")}, {"sub/", ""}},
       "",
       {},
       {{"Is a directory", "Access denied."}}},
      {"u_same", "zefunpack", {"in.zef"}, {{"in.zef", reference_section("in.zef", "abc")}}},
      // Paths longer than the plain calls take are reached all the same; a
      // name longer than any path is reported, cut to what fits, and
      // nothing is created.
      {"u_deep",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", reference_section(deep, "deep")},
        {std::string(150, 'd') + "/" + std::string(150, 'e') + "/", ""}}},
      {"u_too_long",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", reference_section(std::string(5000, 'N'), "abc")}}},
      // A file not made gives status 4 even when a later input decodes.
      {"u_not_made_then_ok",
       "zefunpack",
       {"nodir.zef", "ok.zef"},
       {{"nodir.zef", reference_section("nodir/x.bin", "abc")}, {"ok.zef", ok}},
       "",
       {},
       {{"No such file or directory", "Path not found."}}},
      // The zero-count line lost in transit: "end" alone ends the data, with
      // CR LF, with LF, and as the last line without a line feed.
      {"u_lone_end_crlf", "zefunpack", {"in.zef"}, {{"in.zef", lone_end}}},
      {"u_lone_end_lf", "zefunpack", {}, {{"in.zef", damaged(lone_end)}}, "in.zef"},
      {"u_lone_end_cut",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", lone_end.substr(0, lone_end.size() - 2)}}},
      // A header name that climbs out of the directory on both systems, and
      // control characters, shown as "?" in the message. Each input after a
      // refused one is still decoded.
      {"u_name_up",
       "zefunpack",
       {"in.zef", "ok.zef"},
       {{"in.zef", reference_section("sub/../../zefwin_up.bin", "lost")},
        {"ok.zef", ok},
        {"sub/", ""}}},
      {"u_name_esc",
       "zefunpack",
       {"in.zef", "ok.zef"},
       {{"in.zef", reference_section("a\x1b[2Jb.bin", "lost")}, {"ok.zef", ok}}},
      {"u_name_ctrl_a",
       "zefunpack",
       {},
       {{"in.zef", reference_section("x\x01.bin", "lost")}},
       "in.zef"},
      // A control byte in an argument is shown as "?" too; Windows calls the
      // name invalid.
      {"u_arg_esc",
       "zefunpack",
       {"x\x1b.zef"},
       {},
       "",
       {},
       {{"No such file or directory", "Invalid name."}}},
      // A zero byte does not end a header name: refused, shown as "?".
      {"u_name_nul",
       "zefunpack",
       {"in.zef", "ok.zef"},
       {{"in.zef", reference_section(std::string(".profile\0.txt", 13), "lost")}, {"ok.zef", ok}}},
      // A "begin" line cut by Ctrl-Z is no header: "notes" is not truncated.
      {"u_cut_header",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", "begin 644 notes\x1a.txt\r\n#86)C\r\n`\r\nend\r\n"}, {"notes", "mine"}}},
      // C1 and bidirectional controls in a name are shown as "?".
      {"u_name_c1",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", reference_section("nodir/a\xc2\x9b"
                                     "2J\xe2\x80\xae"
                                     "b.bin",
                                     "lost")}},
       "",
       {},
       {{"No such file or directory", "Path not found."}}},
      // A name in the ANSI code page is shown as the name the file gets.
      {"u_ansi_shown",
       "zefunpack",
       {"in.zef"},
       {{"in.zef", reference_section("nodir/caf\xe9.txt", "lost")}},
       "",
       {},
       {{"caf\xe9", "caf\xc3\xa9"}, {"No such file or directory", "Path not found."}}},
      // "*." matches names without an extension only.
      {"u_wild_no_ext",
       "zefunpack",
       {"d\\*."},
       {{"d/noext", reference_section("noext.bin", "n")},
        {"d/a.zef", reference_section("a.bin", "a")}},
       "",
       {"d/n*"},
       {{"Working with d/", "Working with d\\"}}},
      {"u_version", "zefunpack", {"--version"}},
      {"u_help_long", "zefunpack", {"--help"}},
      // Files a wildcard run creates are no inputs of the same argument,
      // even where they match its pattern and sort after the input that
      // made them: m.zef holds a section but is not read.
      {"u_wild_own",
       "zefunpack",
       {"*.zef"},
       {{"a.zef", reference_section("m.zef", reference_section("loop.bin", "x"))}}},
      // Not tested here: an existing target that is not a regular file (wine
      // makes links on the host, which Windows programs see as ordinary
      // files, not as reparse points), and same-file detection through
      // redirected standard handles (wine gives no identity for them that
      // matches the file opened by name).
  };
}

// Header names that Windows would take outside the current directory, open as
// a device or could not address afterwards. POSIX reads "\" and ":" as
// ordinary characters and has no device names, so it would create these
// files: the outcome is given here instead of compared. "/" leads to the root
// on both systems, but only a row here watches where the file would land.
// Each refused input is followed by one that decodes, to show the run goes
// on. stray is the host path, relative to the case directory or absolute,
// where a file made from the name would land outside the case directory;
// empty where none can be watched (inside it, the files left behind show it).
struct refusal_case {
  std::string id, header, why, stray;
  std::map<std::string, std::string> existing; // files the name must not reach
};

std::vector<refusal_case> refusal_cases() {
  const std::string outside = "Name leads outside the current directory";
  const std::string device = "Name of a device";
  const std::string wildcards = "Name holds wildcards";
  return {
      // The root of the current drive, Z: (the host's root) under wine.
      {"n_slash_root", "/zefwin_n0.bin", outside, "/zefwin_n0.bin"},
      {"n_backslash_root", "\\zefwin_n1.bin", outside, "/zefwin_n1.bin"},
      // The current directory of drive C:, its root under wine.
      {"n_drive", "C:zefwin_n2.bin", outside, WINE_PREFIX "/drive_c/zefwin_n2.bin"},
      {"n_unc", "\\\\server\\share\\x", outside, ""},
      {"n_up", "..\\zefwin_n4.bin", outside, "../zefwin_n4.bin"},
      {"n_up_mixed", "sub\\..\\..\\zefwin_n5.bin", outside, "../zefwin_n5.bin"},
      // A component of dots only: DOS reads "..." as two levels up.
      {"n_dots", "...\\zefwin_n6.bin", outside, ""},
      {"n_dots_last", "sub\\....", outside, ""},
      {"n_con", "CON", device, ""},
      {"n_con_ext", "con.txt", device, ""},
      {"n_nul", "NUL", device, ""},
      {"n_aux", "AUX", device, ""},
      {"n_com1", "COM1", device, ""},
      {"n_lpt1", "LPT1", device, ""},
      {"n_clock", "CLOCK$", device, ""},
      {"n_conin", "CONIN$", device, ""},
      {"n_conout", "conout$.bin", device, ""},
      {"n_sub_con", "SUB\\CON", device, ""},
      {"n_com0", "COM0", device, ""},
      {"n_lpt0", "lpt0.txt", device, ""},
      {"n_com_sup1", "COM\xc2\xb9", device, ""},
      {"n_com_sup2", "com\xc2\xb2.bin", device, ""},
      {"n_lpt_sup3", "LPT\xc2\xb3", device, ""},
      // The 8.3 alias wine gives longdatafile.bin: it names another file.
      {"n_alias", "LONG~ZUA.BIN", "Name of another file", "", {{"longdatafile.bin", "original"}}},
      {"n_question", "X?.BIN", wildcards, ""},
      {"n_star", "*.BIN", wildcards, ""},
  };
}

win_case as_win_case(const refusal_case& r) {
  win_case c{r.id,
             "zefunpack",
             {"bad.zef", "ok.zef"},
             {{"bad.zef", reference_section(r.header, "lost")},
              {"ok.zef", reference_section("ok.bin", "fine")},
              {"sub/", ""}}};
  c.files.insert(r.existing.begin(), r.existing.end());
  return c;
}

struct outcome {
  int status = -1;
  std::string out, err;
  std::map<std::string, std::string> files;
};

class WindowsTable : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    wine_ = find_in_path("wine");
    wineserver_ = find_in_path("wineserver");
    have_programs_ =
        file_exists(WINDOWS_BUILD "/zefpack.exe") && file_exists(WINDOWS_BUILD "/zefunpack.exe");
    if (wine_.empty() || wineserver_.empty() || !have_programs_) return;
    root_ = new temp_dir;
    std::vector<win_case> all = encoder_cases();
    for (win_case& c : decoder_cases())
      all.push_back(c);
    run_posix(all);
    for (const refusal_case& r : refusal_cases())
      all.push_back(as_win_case(r));
    for (const refusal_case& r : refusal_cases())
      if (!r.stray.empty()) fs::remove(stray_path(r)); // left by an earlier failing run
    start_wine();
    run_windows(all);
    for (const refusal_case& r : refusal_cases())
      if (!r.stray.empty()) stray_made_[r.id] = fs::remove(stray_path(r));
  }
  static void TearDownTestSuite() {
    if (!wineserver_.empty() && !wine_log_.out.empty()) wine_env({wineserver_, "-k"});
    delete root_;
    root_ = nullptr;
  }

  static fs::path stray_path(const refusal_case& r) {
    return (fs::path(*root_ / "win") / r.id / r.stray).lexically_normal();
  }

  // Wine in a prefix of the build's own, its language pinned so that its
  // error texts do not follow the user's locale.
  static run_result wine_env(std::vector<std::string> command, const run_options& opt = {}) {
    command.insert(command.begin(), {"WINEPREFIX=" WINE_PREFIX, "WINEDEBUG=-all", "LC_ALL=C.UTF-8",
                                     "WINEDLLOVERRIDES=winedbg.exe=d", "DISPLAY="});
    return run_program("/usr/bin/env", command, opt);
  }

  // A server left from an interrupted run is stopped first; the prefix is
  // made on the first run (some seconds) and kept in the build directory.
  static void start_wine() {
    std::string detached = " </dev/null >/dev/null 2>&1";
    wine_log_ =
        wine_env({"sh", "-c",
                  "\"$1\" -k" + detached + "; \"$1\" -w; mkdir -p \"$WINEPREFIX\" && \"$1\" -p" +
                      detached + " && wineboot -i" + detached + " && echo started",
                  "sh", wineserver_});
  }

  static void run_posix(const std::vector<win_case>& cases) {
    for (const win_case& c : cases) {
      fs::path dir = fs::path(*root_ / "posix") / c.id;
      write_tree(dir, c.files);
      std::vector<std::string> win_args = c.args;
      std::vector<std::string> args = c.posix_args;
      if (args.empty())
        for (const std::string& a : c.args)
          args.push_back(to_posix(a));
      for (std::string& a : args)
        a = replace_all(a, dir_token, dir.string());
      for (std::string& a : win_args)
        a = replace_all(a, dir_token, win_path((fs::path(*root_ / "win") / c.id).string()));
      // Messages name the paths as given: as typed on Windows.
      replacements names;
      for (size_t k = 0; k < args.size() && k < win_args.size(); ++k)
        if (args[k] != win_args[k]) names.emplace_back(args[k], win_args[k]);
      names.insert(names.end(), c.posix_to_win.begin(), c.posix_to_win.end());
      run_options opt{.cwd = dir.string()};
      opt.stdin_path = c.stdin_file.empty() ? "/dev/null" : (dir / c.stdin_file).string();
      run_result r = run_program(host_program(c.program), args, opt);
      outcome& o = posix_[c.id];
      o.status = r.status;
      std::string win_prog = win_path(std::string(WINDOWS_BUILD) + "/" + c.program + ".exe");
      for (std::string* text : {&r.out, &r.err}) {
        for (const auto& [from, to] : names)
          *text = replace_all(*text, from, to);
        *text = replace_all(*text, host_program(c.program), win_prog);
        *text = replace_all(*text, "No such file or directory", "File not found.");
        *text = replace_all(*text, "File name too long", "File name is too long.");
        *text = bare_lf_to_crlf(*text);
      }
      o.out = r.out;
      o.err = r.err;
      for (const auto& [name, bytes] : snapshot(dir.string())) {
        std::string win_name = name;
        for (const auto& [from, to] : c.file_names)
          win_name = replace_all(win_name, from, to);
        o.files[win_name] = bytes;
      }
    }
  }

  static void run_windows(const std::vector<win_case>& cases) {
    for (const win_case& c : cases) {
      fs::path dir = fs::path(*root_ / "win") / c.id;
      write_tree(dir, c.files);
      std::vector<std::string> command = {"wine",
                                          std::string(WINDOWS_BUILD) + "/" + c.program + ".exe"};
      for (const std::string& a : c.args)
        command.push_back(replace_all(a, dir_token, win_path(dir.string())));
      run_options opt{.cwd = dir.string()};
      opt.stdin_path = c.stdin_file.empty() ? "/dev/null" : (dir / c.stdin_file).string();
      run_result r = wine_env(command, opt);
      outcome& o = win_[c.id];
      o.status = r.status;
      o.out = r.out;
      o.err = r.err;
      o.files = snapshot(dir.string());
    }
  }

  void require_wine() {
    ASSERT_FALSE(wine_.empty() || wineserver_.empty())
        << "wine is not installed (apt-get install wine64 wine): the Windows programs cannot "
           "be tested";
    ASSERT_TRUE(have_programs_) << "no Windows programs in " WINDOWS_BUILD
                                   " (apt-get install g++-mingw-w64-x86-64-win32)";
    ASSERT_NE(wine_log_.out.find("started"), std::string::npos) << "starting wine failed:\n"
                                                                << wine_log_.out << wine_log_.err;
  }

  void check(const std::vector<win_case>& cases) {
    require_wine();
    if (HasFatalFailure()) return;
    for (const win_case& c : cases) {
      SCOPED_TRACE("case " + c.id);
      const outcome& w = win_[c.id];
      const outcome& p = posix_[c.id];
      EXPECT_EQ(w.status, p.status);
      EXPECT_EQ(w.out, p.out);
      EXPECT_EQ(w.err, p.err);
      EXPECT_EQ(w.files, p.files);
    }
  }

  static std::string wine_, wineserver_;
  static bool have_programs_;
  static temp_dir* root_;
  static run_result wine_log_;
  static std::map<std::string, outcome> posix_, win_;
  static std::map<std::string, bool> stray_made_;
};

std::string WindowsTable::wine_, WindowsTable::wineserver_;
bool WindowsTable::have_programs_;
temp_dir* WindowsTable::root_;
run_result WindowsTable::wine_log_;
std::map<std::string, outcome> WindowsTable::posix_, WindowsTable::win_;
std::map<std::string, bool> WindowsTable::stray_made_;

TEST_F(WindowsTable, EncoderMatchesPosixBuild) {
  check(encoder_cases());
}

TEST_F(WindowsTable, DecoderMatchesPosixBuild) {
  check(decoder_cases());
}

TEST_F(WindowsTable, RefusedHeaderNames) {
  require_wine();
  if (HasFatalFailure()) return;
  for (const refusal_case& r : refusal_cases()) {
    SCOPED_TRACE("case " + r.id);
    const outcome& w = win_[r.id];
    EXPECT_EQ(w.status, 4);
    EXPECT_EQ(w.out, "Working with bad.zef\r\nWorking with ok.zef\r\n");
    EXPECT_EQ(w.err, r.header + ": " + r.why + "\r\n");
    // The inputs as they were, and the file of the input that followed.
    std::map<std::string, std::string> expected;
    for (const auto& [path, bytes] : as_win_case(r).files)
      expected[path.back() == '/' ? path.substr(0, path.size() - 1) : path] =
          path.back() == '/' ? "<dir>" : bytes;
    expected["ok.bin"] = "fine";
    EXPECT_EQ(w.files, expected);
    EXPECT_FALSE(stray_made_[r.id]) << "made " << r.stray;
  }
}

// A name that climbs out of its case directory would land beside the others.
TEST_F(WindowsTable, NothingBesideTheCaseDirectories) {
  require_wine();
  if (HasFatalFailure()) return;
  for (const char* side : {"posix", "win"})
    for (const auto& e : fs::directory_iterator(*root_ / side)) {
      std::string id = e.path().filename().string();
      EXPECT_TRUE(e.is_directory() && win_.count(id)) << side << "/" << id;
    }
}

} // namespace
