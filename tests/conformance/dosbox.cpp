// The DOS target: the DOS programs under DOSBox. Its adapter: names in upper
// case (DOS creates them so and compares without case), CR LF line ends,
// DOS's error texts. Its runner writes one batch file for every row and
// starts the emulator once; RUN.COM (tests/dos/run.cpp) records each
// program's standard output, standard error and exit status, which the DOS
// shell cannot.
//
// Drives: C: is the runner's root (programs, records, rows in C:\CASES), E:
// the same folder again (a second drive letter on it, its current directory
// the row's), A: a diskette image made with mtools for the rows that ask for
// one, B: a small diskette with the rows that ask for a full disk, without a
// free byte, whose root directory, full too, is the case directory of the
// rows that ask for a full root directory.
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>

#include "conformance.h"
#include "run_program.h"
#include "text_tools.h"

namespace fs = std::filesystem;

namespace {

std::string upper(std::string s) {
  for (char& c : s)
    c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string dos_path(std::string s) {
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

std::string dos_program(const std::string& program) {
  return program == "zefpack" ? "ZEFPACK.COM" : "ZEFUNPAC.COM";
}

std::string shown_program(const std::string& program) {
  return "C:\\" + dos_program(program);
}

// The rows whose case directories lie on a diskette image, not on C:.
bool on_full_disk(const row& r) {
  return r.full_disk || r.root_full;
}

bool on_diskette(const row& r) {
  return r.image || on_full_disk(r);
}

std::string current_drive(const row& r) {
  return r.image ? "A:" : on_full_disk(r) ? "B:" : "C:";
}

std::string case_dir(const std::string&, const row& r) {
  if (r.root_full) return current_drive(r) + "\\";
  return current_drive(r) + (on_diskette(r) ? "\\" : "\\CASES\\") + upper(r.id);
}

// Runs an mtools command on image; its output goes to log.
bool mtools(const std::string& tool, const std::string& image, std::vector<std::string> args,
            std::string* log, std::string* out = nullptr) {
  std::string bin = fs::path(find_in_path("mformat")).parent_path().string() + "/";
  args.insert(args.begin(), {"MTOOLS_SKIP_CHECK=1", bin + tool, "-i", image});
  run_result r = run_program("/usr/bin/env", args);
  *log += r.out + r.err;
  if (out) *out = r.out;
  return r.status == 0;
}

// A diskette image (format: mformat's size in KiB) with the case
// directories of the rows on it, their files carrying real DOS attributes.
bool make_image(const std::vector<row>& rows, bool full_disk, const std::string& image,
                const std::string& format, const std::string& label, const std::string& root,
                std::string* log) {
  if (!mtools("mformat", image, {"-C", "-f", format, "-v", label, "::"}, log)) return false;
  for (const row& r : rows) {
    if (!on_diskette(r) || on_full_disk(r) != full_disk) continue;
    std::string staged = root + "/staged/" + r.id;
    prepare_case(r, staged);
    if (r.root_full) {
      // The rows in the full root share its files: the second copy
      // overwrites the first, the same.
      for (const auto& [name, bytes] : r.given)
        if (!mtools("mcopy", image, {"-o", "-Q", staged + "/" + name, "::/" + upper(name)}, log))
          return false;
      continue;
    }
    if (!mtools("mcopy", image, {"-s", "-m", "-Q", staged, "::/" + upper(r.id)}, log)) return false;
    for (const std::string& f : r.hidden)
      if (!mtools("mattrib", image, {"+h", "::/" + upper(r.id) + "/" + upper(f)}, log))
        return false;
    for (const std::string& f : r.read_only)
      if (!mtools("mattrib", image, {"+r", "::/" + upper(r.id) + "/" + upper(f)}, log))
        return false;
  }
  return true;
}

// A small diskette with the rows that ask for a full disk, whose every
// other byte is taken by one file, and every free entry of its root
// directory then by an empty file (FILL000, FILL001, ...).
bool make_full_disk(const std::vector<row>& rows, const std::string& root, std::string* log) {
  std::string image = root + "/b.img";
  std::string listing;
  if (!make_image(rows, true, image, "160", "ZEFFULL", root, log) ||
      !mtools("mdir", image, {"::"}, log, &listing))
    return false;
  size_t at = listing.find("bytes free");
  std::string digits;
  for (size_t k = 0; k < at && at != std::string::npos; ++k)
    if (std::isdigit(static_cast<unsigned char>(listing[k])))
      digits += listing[k];
    else if (listing[k] == '\n')
      digits.clear();
  if (digits.empty()) return false;
  std::string fill = root + "/fill.tmp";
  write_file(fill, std::string(std::stoul(digits), 'f'));
  if (!mtools("mcopy", image, {fill, "::/FILL"}, log) ||
      !mtools("mdir", image, {"::"}, log, &listing) ||
      listing.find(" 0 bytes free") == std::string::npos)
    return false;
  write_file(fill, "");
  std::string ignored;
  for (int k = 0; k < 1000; ++k) {
    std::string name = std::to_string(1000 + k).substr(1);
    if (!mtools("mcopy", image, {fill, "::/FILL" + name}, &ignored))
      return ignored.find("No directory slots") != std::string::npos;
  }
  return false;
}

// The files that a row in the full root directory left there, without the
// fillers and the other rows' directories.
void copy_root_back(const std::string& image, const std::string& to, std::string* log) {
  std::string listing;
  mtools("mdir", image, {"-b", "::/"}, log, &listing);
  fs::create_directories(to);
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("::/", 0) != 0 || line.back() == '/' || line.rfind("::/FILL", 0) == 0) continue;
    mtools("mcopy", image, {"-n", "-Q", line, to + "/" + line.substr(3)}, log);
  }
}

// The names that a directory of an image, or one below it, holds twice (a
// file and a directory count alike): the FAT driver made a second entry
// beside one that was there.
std::string duplicate_entries(const std::string& image, const std::string& dir, std::string* log) {
  std::string listing, twice;
  mtools("mdir", image, {"-/", "-b", dir}, log, &listing);
  std::set<std::string> seen;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '/') line.pop_back(); // a directory's entry
    if (!seen.insert(line).second) twice += "entry made twice: " + line + "\n";
  }
  return twice;
}

// The files of a row's case directory as DOS names them: upper case.
// (mtools may bring a directory back from the image in either case.)
tree dos_files(const std::string& root, const row& r) {
  tree files;
  for (const auto& e : fs::directory_iterator(root + "/cases"))
    if (upper(e.path().filename().string()) == upper(r.id))
      for (const auto& [path, bytes] : snapshot(e.path().string()))
        files[upper(path)] = bytes;
  return files;
}

// Runs the rows from one batch file in one start of the emulator, with the
// image as A: (rows on it) or the full diskette as B: (the others).
std::string run_session(const std::vector<row>& rows, const std::string& root,
                        const std::string& dosbox, bool on_image) {
  target self = dos_target();
  std::string batch;
  for (const row& r : rows) {
    std::string run = "C:\\RUN.COM";
    if (r.free_paragraphs) run += " /M" + std::to_string(r.free_paragraphs);
    std::string program =
        r.own_copy ? case_dir(root, r) + "\\" + dos_program(r.program) : shown_program(r.program);
    if (r.program_on_e) program = "E:" + program.substr(2);
    std::string line = run + " C:\\REC\\" + upper(r.id) + " " + program;
    for (const std::string& a : shown_args(self, root, r))
      line += " " + a;
    line += " < " + (r.in.empty() ? std::string("C:\\EMPTY.IN") : dos_path(r.in));
    // RUN.COM leaves standard output where it is when it is a file.
    if (!r.append_out.empty()) line += " >> " + dos_path(r.append_out);
    if (!on_diskette(r)) batch += "CD E:" + case_dir(root, r).substr(2) + "\r\n";
    batch +=
        (r.run_on_e ? "E:" : current_drive(r)) + "\r\nCD " + case_dir(root, r).substr(2) + "\r\n";
    batch += line + "\r\nC:\r\n";
  }
  batch += "EXIT\r\n"; // a batch started by -c never returns to DOSBox otherwise
  write_file(root + "/TESTS.BAT", batch);
  std::string disk = on_image ? "imgmount a " + root + "/a.img -t floppy"
                              : "imgmount b " + root + "/b.img -t floppy";
  // Headless, with a home of its own so that DOSBox leaves no files behind,
  // and bounded in time: a program that waits for the keyboard would hang.
  run_result emulator = run_program("/usr/bin/env", {"HOME=" + root,
                                                     "SDL_VIDEODRIVER=dummy",
                                                     "SDL_AUDIODRIVER=dummy",
                                                     "timeout",
                                                     "-k",
                                                     "5",
                                                     "300",
                                                     dosbox,
                                                     "-conf",
                                                     root + "/dosbox.conf",
                                                     "-c",
                                                     "mount c " + root,
                                                     "-c",
                                                     "mount e " + root,
                                                     "-c",
                                                     disk,
                                                     "-c",
                                                     "c:",
                                                     "-c",
                                                     "TESTS.BAT"});
  if (emulator.status != 0) return "DOSBox failed:\n" + emulator.out + emulator.err;
  return "";
}

std::string run_dos(const std::vector<row>& rows, const std::string& root,
                    std::map<std::string, outcome>* outcomes) {
  std::string dosbox = find_in_path("dosbox");
  if (dosbox.empty()) return "dosbox is not installed (apt-get install dosbox)";
  if (find_in_path("mformat").empty()) return "mtools is not installed (apt-get install mtools)";
  for (const char* com : {"ZEFPACK.COM", "ZEFUNPAC.COM", "test/RUN.COM"})
    fs::copy_file(fs::path(DOS_BUILD) / com, fs::path(root) / fs::path(com).filename());
  fs::create_directories(fs::path(root) / "cases");
  fs::create_directories(fs::path(root) / "REC");
  // Standard input of the rows that name none: an empty file. (DOSBox's NUL
  // device reads as endless zero bytes, not as an empty input.)
  write_file(root + "/EMPTY.IN", "");
  std::string log;
  if (!make_image(rows, false, root + "/a.img", "1440", "ZEFDISK", root, &log) ||
      !make_full_disk(rows, root, &log))
    return "making the diskette images failed:\n" + log;

  std::map<std::string, std::string> kept_root;
  for (const row& r : rows) {
    if (!on_diskette(r)) prepare_case(r, root + "/cases/" + r.id);
    if (r.own_copy)
      fs::copy_file(fs::path(DOS_BUILD) / dos_program(r.program),
                    fs::path(root) / "cases" / r.id / dos_program(r.program));
    if (!r.root_file.empty()) kept_root[r.id] = root_file_state(r, root);
  }
  write_file(root + "/dosbox.conf", "[sdl]\noutput=surface\n[dosbox]\nmemsize=16\n"
                                    "[cpu]\ncore=dynamic\ncycles=max\n"
                                    "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
                                    "[autoexec]\n");
  // DOSBox mixes up the allocation tables of two diskette images that are
  // both written in one session: the rows on the image and the row on the
  // full diskette run in sessions of their own.
  for (bool on_image : {false, true}) {
    std::vector<row> session;
    for (const row& r : rows)
      if (r.image == on_image) session.push_back(r);
    if (std::string why = run_session(session, root, dosbox, on_image); !why.empty()) return why;
  }

  // The rows on the diskette images come back to the host for comparing,
  // and each directory's entries are counted.
  std::map<std::string, std::string> twice;
  for (const row& r : rows)
    if (on_diskette(r)) {
      fs::create_directories(root + "/cases");
      std::string image = root + (on_full_disk(r) ? "/b.img" : "/a.img");
      std::string dir = r.root_full ? "::/" : "::/" + upper(r.id);
      if (r.root_full)
        copy_root_back(image, root + "/cases/" + upper(r.id), &log);
      else
        mtools("mcopy", image, {"-s", "-n", "-Q", dir, root + "/cases/"}, &log);
      twice[r.id] = duplicate_entries(image, dir, &log);
    }
  for (const row& r : rows) {
    std::string rec = root + "/REC/" + upper(r.id);
    outcome& o = (*outcomes)[r.id];
    std::string status = file_exists(rec + ".ST") ? read_file(rec + ".ST") : "(did not run)";
    // RUN.COM adds a line when DOS's memory chain or the critical error
    // vector was left broken: then the status does not parse.
    if (status.size() >= 3 && status.size() <= 5 && status.substr(status.size() - 2) == "\r\n" &&
        status.find_first_not_of("0123456789") == status.size() - 2)
      o.status = std::stoi(status);
    else
      o.err = "RUN.COM: " + status;
    if (file_exists(rec + ".OUT")) o.out = read_file(rec + ".OUT");
    if (file_exists(rec + ".ERR")) o.err += read_file(rec + ".ERR");
    o.err += twice[r.id];
    o.files = dos_files(root, r);
    // The program's own copy counts only when the run changed it.
    if (r.own_copy && o.files[dos_program(r.program)] ==
                          read_file(std::string(DOS_BUILD) + "/" + dos_program(r.program)))
      o.files.erase(dos_program(r.program));
    if (!r.root_file.empty()) o.root_file_kept = root_file_state(r, root) == kept_root[r.id];
  }
  return "";
}

} // namespace

target dos_target() {
  target t;
  t.facts = {"dos", dos_name_rules, 128, false};
  // DOSBox reports a missing directory in a name written with "/", as the
  // rows write them, as a missing file ("Path not found" with "\\"). A
  // directory to read is opened first, which DOS refuses as for any
  // directory; one where a file is to be made is found by its attributes.
  t.error_texts = {{"not_found", "File not found"},    {"no_dir", "File not found"},
                   {"is_dir", "Access denied"},        {"made_is_dir", "Is a directory"},
                   {"arg_is_dir", "Is a directory"},   {"arg_no_dir", "Path not found"},
                   {"too_long", "File name too long"}, {"invalid", "File not found"}};
  t.shown_program = shown_program;
  t.made_name = nullptr;
  t.names_fold_case = true;
  t.crlf_messages = true;
  t.run = run_dos;
  t.shown_dir = case_dir;
  t.shown_drive = current_drive;
  return t;
}
