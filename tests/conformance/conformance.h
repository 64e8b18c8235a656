// One table of cases for every target the programs are built for. A row
// says, in POSIX spelling, what a run is given (arguments, files, standard
// input) and what it must leave: exit status, standard output and error, and
// the files. Messages are written by meaning: "{E:not_found}" stands for the
// system's own text for a missing file. Each target has an adapter (what
// legitimately differs: names, line ends, error texts) and a runner (how a
// program is started there: natively, under an emulator, under DOSBox,
// under wine, through the web module in Node.js).
//
// Adding a target: an adapter and a runner (a file like wine.cpp), a case
// in chosen_target() of conformance_test.cpp, a ctest test that names it,
// and, for rows that cannot apply there, a line each in skipped_rows() of
// rows.cpp saying why.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "backend.h"

// Files by "/"-separated relative path; a path ending in "/" is a directory
// (in outcomes: the content "<dir>").
using tree = std::map<std::string, std::string>;

struct row {
  std::string id;                // the case directory: at most 8 characters, [a-z0-9_]
  std::string program;           // "zefpack" or "zefunpack"
  std::vector<std::string> args; // "{dir}": the case directory as an absolute path;
                                 // "{drive}": the current drive ("" where there are none)
  tree given;                    // the case directory before the run
  std::string in;                // standard input from this file of given; "": empty
  int status = 0;
  std::string out, err; // LF line ends; "{E:meaning}", "{zefpack}", "{zefunpack}",
                        // "{dir}", "{drive}"
  tree made;            // files the run makes or changes, on top of given
  // What a run may need beyond files; a runner that cannot provide it says
  // so in skipped_rows().
  std::string backdated;        // this file of given is stamped a day earlier
  std::string stamped_like_in;  // this file of given gets the time of the file in
  std::string append_out;       // standard output appended to this file of given (>>)
  unsigned free_paragraphs = 0; // run with only this much memory free (DOS)
  bool full_disk = false;       // the current directory is on a full disk (DOS)
  // The current directory is the root of a disk whose root directory has no
  // free entry (DOS).
  bool root_full = false;
  bool own_copy = false; // run a copy of the program in the case directory (DOS)
  // DOS: E: is a second drive letter on the folder of C:, whose current
  // directory is the case directory. The program is started through E:
  // (program_on_e: E:\...\ZEFUNPAC.COM), or the run's current drive is E:
  // (run_on_e); args may name files as "E:name" either way.
  bool program_on_e = false, run_on_e = false;
  // A name at the root of the current drive that the run must leave as it
  // was (absent, or the file that is there).
  std::string root_file;
  // The case directory lies on a FAT diskette image, where the directory
  // search sees entries that are made while it runs (DOS; the other targets
  // use an ordinary directory), and these files of given carry the hidden
  // or read-only attribute where the target has it.
  bool image = false;
  std::vector<std::string> hidden, read_only;
};

// The facts about a target that the expectations of some rows depend on.
struct target_facts {
  std::string name; // "native", "qemu", "dos", "windows", "web"
  name_rules rules;
  size_t path_max;    // longest path, terminating zero included
  bool short_aliases; // files have second, 8.3 names that a header may not take
};

// What one run did, as the runner saw it, already in neutral form: LF line
// ends, names as the target spells them.
struct outcome {
  int status = -1;
  std::string out, err;
  tree files;
  bool root_file_kept = true;
};

struct target {
  target_facts facts;
  // The adapter: the target's text for a message meaning ("not_found": a
  // file to read is missing; "no_dir": a directory of a name is missing;
  // "is_dir": a file to read is a directory; "made_is_dir": a file to make
  // is a directory; "arg_is_dir": an argument names a directory;
  // "arg_no_dir": an argument ending in a separator names no directory;
  // "too_long": a name is longer than a path can be; "invalid": a name the
  // system takes for none) and how it shows the program's own path in
  // messages.
  std::map<std::string, std::string> error_texts;
  std::string (*shown_program)(const std::string& program);
  // Names compare without regard to case (the files and the texts).
  bool names_fold_case;
  // The name under which the target makes a file named so on a header line
  // (a name in another code page; null: the name itself).
  std::string (*made_name)(const std::string& header);
  // Messages end in CR LF.
  bool crlf_messages;
  // The runner: runs every row given, each in a directory of its own below
  // root, and returns the outcomes by row id; "" when it could run them,
  // else why not (a tool missing, the emulator failing).
  std::string (*run)(const std::vector<row>& rows, const std::string& root,
                     std::map<std::string, outcome>* outcomes);
  // The directory a row's "{dir}" stands for, as the target spells it, and
  // the drive that "{drive}" stands for (the current one, named).
  std::string (*shown_dir)(const std::string& root, const row& r);
  std::string (*shown_drive)(const row& r);
};

// The rows, with the expectations that depend on the target's facts.
std::vector<row> conformance_rows(const target_facts& t);
// The rows that cannot apply to a target, each with the reason: the one
// place that says so.
std::vector<std::pair<std::string, std::string>> skipped_rows(const std::string& target);
// Why a row cannot apply to a target; "" when it applies.
std::string not_applicable(const std::string& target, const std::string& row_id);

// What every runner does before a row: writes its files into dir and
// stamps the backdated one a day earlier.
void prepare_case(const row& r, const std::string& dir);
// The state of the row's root_file below drive_root, to compare before and
// after the run ("" when the row names none).
std::string root_file_state(const row& r, const std::string& drive_root);
// Runs exe with args as a process in the row's case directory dir, its
// standard input as the row says, and collects what it did.
outcome run_in_case_dir(const row& r, const std::string& dir, const std::string& exe,
                        const std::vector<std::string>& args);
// The row's case directory below root, as this machine spells it.
std::string local_case_dir(const std::string& root, const row& r);
// The row's arguments with "{dir}" and "{drive}" as the target spells them.
std::vector<std::string> shown_args(const target& t, const std::string& root, const row& r);

// Runs the rows as processes on this machine, each in its case directory
// (the target's shown_dir), started as the program's path (the target's
// shown_program) with the row's arguments, or, with a launcher, as the
// launcher with the program's path and the arguments (an emulator).
std::string run_as_processes(const target& t, const std::vector<row>& rows, const std::string& root,
                             const std::string& launcher, std::map<std::string, outcome>* outcomes);

// The targets, one adapter and runner each (native.cpp, qemu.cpp,
// dosbox.cpp, wine.cpp, web.cpp).
target native_target();
// The programs of a cross build for another processor, under its emulator.
target emulated_target(const std::string& build_dir);
target dos_target();
target windows_target();
// The web module (zef.mjs in web_dir) in Node.js, its SIMD or scalar build.
target web_target(const std::string& node, const std::string& web_dir, bool simd);
