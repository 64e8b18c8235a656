// The native target: this build's own programs, started as processes on the
// host. Its adapter has nothing to change: the table is in its spelling.
// The emulated targets (qemu.cpp) run the same way, through their emulator.
#include <chrono>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "conformance.h"
#include "run_program.h"
#include "text_tools.h"

namespace fs = std::filesystem;

namespace {

std::string program_path(const std::string& program) {
  return program == "zefpack" ? ZEFPACK : ZEFUNPACK;
}

// Hosts without drive letters: "{drive}" becomes empty, so the argument "{drive}x.zef" reads as
// "x.zef".
std::string no_drive(const row&) {
  return "";
}

// No launcher: each program starts directly, by the path its messages show.
std::string run_native(const std::vector<row>& rows, const std::string& root,
                       std::map<std::string, outcome>* outcomes) {
  return run_as_processes(native_target(), rows, root, "", outcomes);
}

} // namespace

// Prepares and runs each row in turn in its own case directory, storing the outcome under the
// row's id. A row that needs DOS's memory size or a full disk ends the whole run with that text,
// and only the rows before it have outcomes. An empty return means every row ran.
std::string run_as_processes(const target& t, const std::vector<row>& rows, const std::string& root,
                             const std::string& launcher,
                             std::map<std::string, outcome>* outcomes) {
  for (const row& r : rows) {
    if (r.free_paragraphs || r.full_disk) return "row " + r.id + " needs what only DOS gives";
    std::string dir = t.shown_dir(root, r);
    prepare_case(r, dir);
    // Read-only rows lose the owner's write bit on the host.
    for (const std::string& f : r.read_only)
      fs::permissions(fs::path(dir) / f, fs::perms::owner_write, fs::perm_options::remove);
    // The program's path is also how its messages show it.
    std::vector<std::string> args = shown_args(t, root, r);
    std::string exe = t.shown_program(r.program);
    // With a launcher, such as the cross build's emulated script, the call becomes: launcher, then
    // the program's path, then the row's arguments.
    if (!launcher.empty()) {
      args.insert(args.begin(), exe);
      exe = launcher;
    }
    (*outcomes)[r.id] = run_in_case_dir(r, dir, exe, args);
  }
  return "";
}

// Times are set only after every given file is written. A backdated file moves one day earlier.
// stamped_like_in copies the input's time to another file, so that file matches the input in time
// as well as in size.
void prepare_case(const row& r, const std::string& dir) {
  write_tree(dir, r.given);
  if (!r.backdated.empty()) {
    fs::path p = fs::path(dir) / r.backdated;
    fs::last_write_time(p, fs::last_write_time(p) - std::chrono::hours(24));
  }
  if (!r.stamped_like_in.empty())
    fs::last_write_time(fs::path(dir) / r.stamped_like_in,
                        fs::last_write_time(fs::path(dir) / r.in));
}

// With no input named, standard input is /dev/null. append_out is opened for appending, passed as
// standard output and closed after the run. The root file's state is read at "/" before and after
// the run.
outcome run_in_case_dir(const row& r, const std::string& dir, const std::string& exe,
                        const std::vector<std::string>& args) {
  run_options opt{.cwd = dir};
  opt.stdin_path = r.in.empty() ? "/dev/null" : dir + "/" + r.in;
  int appended = -1;
  if (!r.append_out.empty()) {
    appended = open((dir + "/" + r.append_out).c_str(), O_WRONLY | O_APPEND);
    opt.stdout_fd = appended;
  }
  std::string root_before = root_file_state(r, "/");
  run_result res = run_program(exe, args, opt);
  if (appended >= 0) close(appended);
  outcome o;
  o.status = res.status;
  o.out = res.out;
  o.err = res.err;
  o.files = snapshot(dir);
  o.root_file_kept = root_file_state(r, "/") == root_before;
  return o;
}

// Fills "{dir}" and "{drive}" in the target's spelling: natively, "{dir}/in.bin" becomes
// root/cases/p_sameab/in.bin.
std::vector<std::string> shown_args(const target& t, const std::string& root, const row& r) {
  std::vector<std::string> args;
  for (const std::string& a : r.args)
    args.push_back(
        replace_all(replace_all(a, "{dir}", t.shown_dir(root, r)), "{drive}", t.shown_drive(r)));
  return args;
}

// Returns "" when the row names no root file, "absent" when the file is not there, and otherwise
// "file:" followed by its bytes. Comparing two states therefore catches a file made, deleted or
// changed.
std::string root_file_state(const row& r, const std::string& drive_root) {
  if (r.root_file.empty()) return "";
  std::string path = (fs::path(drive_root) / r.root_file).string();
  return file_exists(path) ? "file:" + read_file(path) : "absent";
}

std::string local_case_dir(const std::string& root, const row& r) {
  return (fs::path(root) / "cases" / r.id).string();
}

target native_target() {
  target t;
  // The table is written in this target's spelling: case kept, LF line ends, no name rewriting.
  t.facts = {"native", system_name_rules, path_max, false};
  t.error_texts = {{"not_found", "No such file or directory"},
                   {"no_dir", "No such file or directory"},
                   {"is_dir", "Is a directory"},
                   {"made_is_dir", "Is a directory"},
                   {"arg_is_dir", "Is a directory"},
                   {"arg_no_dir", "No such file or directory"},
                   {"too_long", "File name too long"},
                   {"invalid", "No such file or directory"}};
  t.shown_program = program_path;
  t.made_name = nullptr;
  t.names_fold_case = false;
  t.crlf_messages = false;
  t.run = run_native;
  t.shown_dir = local_case_dir;
  t.shown_drive = no_drive;
  return t;
}
