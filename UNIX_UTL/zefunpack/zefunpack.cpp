// zefunpack: re-creates the file carried by the first encoded section of each
// input.
//
//   zefunpack                  decode standard input
//   zefunpack file...          decode every file that each argument matches
//   zefunpack --option... [--] file...   (POSIX and Windows)
//
// Arguments may hold the wildcards "*" and "?" in their last component; the
// program expands them itself with the platform's directory search. Where
// the platform takes options, long options come first, and "-" is standard
// input.
#include <cstddef>

#include "exit_status.h"
#include "find.h"
#include "help_switch.h"
#include "output_place.h"
#include "run_files.h"
#include "stream.h"
#include "unpack.h"

namespace {

// The help text is the documented one word for word, its odd spellings
// ("standart", "Wild card are") included on purpose: the manual page quotes it
// and the tests compare it byte for byte. Do not correct it.
void put_help(stream* s, const char* prog) {
  put_str(s, "Program performs zefunpack on files.\nTo use type ");
  put_name(s, prog);
  put_str(s, " <file names>\n"
             "When activated without arguments uses standart input\n"
             "Wild card are SUPPORTED\n");
}

// What --help adds to the help text.
void put_option_help(stream* s) {
  put_str(s, "\nOptions, before the file names (\"-\" is standard input, \"--\" ends them):\n"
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
             "end the run at once; otherwise the highest of the run wins, 4 before 3.\n");
}

bool same(const char* a, const char* b) {
  return __builtin_strcmp(a, b) == 0;
}

// The value of "--name=value" when a is that option, else null.
const char* value_of(const char* a, const char* name) {
  size_t n = __builtin_strlen(name);
  for (size_t k = 0; k < n; ++k)
    if (a[k] != name[k]) return nullptr;
  return a[n] == '=' ? a + n + 1 : nullptr;
}

// The options that take no value, named alone when one is given anyway
// ("--all=yes"): the option is known, the value is what is wrong.
const char* option_without_value(const char* a) {
  static const char* const flags[] = {"--list",       "--stdout", "--all",    "--strict",
                                      "--no-clobber", "--help",   "--version"};
  for (const char* f : flags)
    if (value_of(a, f)) return f;
  return nullptr;
}

// Says what is wrong with the options and ends the run with status 2.
[[noreturn]] void options_refused(const char* what, const char* arg, const char* why) {
  stream* e = std_err();
  put_str(e, "zefunpack: ");
  put_str(e, what);
  if (arg) {
    put_str(e, " '");
    put_name(e, arg);
    put_str(e, "'");
  }
  put_str(e, why);
  put_str(e, "\nTry 'zefunpack --help' for more information.\n");
  exit_program(status_usage);
}

// Takes the long options that come before the file names and sets up what
// they ask for. Only arguments that begin with "--" are options, so that a
// file named "-x" stays a file name as it always was. Returns the index of
// the first file name.
// (Called only where the platform takes options.)
[[maybe_unused]] int take_options(int argc, char** argv, const char* prog) {
  const char* dir = nullptr;
  bool keep = false;
  int k = 1;
  for (; k < argc; ++k) {
    const char* a = argv[k];
    if (a[0] != '-' || a[1] != '-') break;
    if (!a[2]) { // "--"
      ++k;
      break;
    }
    if (is_long_help(a)) {
      stream* out = std_out(stream_console);
      put_help(out, prog);
      put_option_help(out);
      exit_checking_stdout(status_ok);
    }
    if (is_version_switch(a)) {
      put_str(std_out(stream_console), "zefunpack " ZEF_VERSION "\n");
      exit_checking_stdout(status_ok);
    }
    if (same(a, "--list")) {
      run_options.list = true;
    } else if (same(a, "--stdout")) {
      run_options.to_stdout = true;
    } else if (same(a, "--all")) {
      run_options.all = true;
    } else if (same(a, "--strict")) {
      run_options.strict = true;
    } else if (same(a, "--no-clobber")) {
      keep = true;
    } else if (const char* v = value_of(a, "--directory")) {
      dir = v;
    } else if (same(a, "--directory") && k + 1 < argc) {
      dir = argv[++k];
    } else if (same(a, "--directory")) {
      options_refused("option", a, " needs a directory");
    } else if (const char* f = option_without_value(a)) {
      options_refused("option", f, " takes no value");
    } else {
      options_refused("unknown option", a, "");
    }
    if (dir && !*dir) options_refused("option", "--directory", " needs a directory");
  }
  if (run_options.to_stdout && (run_options.list || dir))
    options_refused("--stdout", nullptr, " goes with neither --list nor --directory");
  // The bytes would drive the terminal that shows them.
  if (run_options.to_stdout && is_terminal(std_out(stream_raw)))
    options_refused("--stdout", nullptr, ": standard output is a terminal");
  // Once standard output takes no more of the bytes, decoding on is for
  // nothing.
  if (run_options.to_stdout)
    exit_on_write_error(std_out(stream_raw), "stdout", status_output_error);
  if (dir) {
    if (int err = make_files_in(dir)) {
      report_error(dir, err);
      exit_program(status_usage);
    }
  }
  if (keep) keep_existing_files();
  return k;
}

// file_name = the first ii characters of arg, then name. False when the
// result does not fit.
bool build_file_name(char* file_name, const char* arg, size_t ii, const char* name) {
  size_t at = 0;
  for (; at < ii; ++at)
    file_name[at] = arg[at];
  for (size_t k = 0; name[k]; ++k, ++at) {
    if (at + 1 >= path_max) return false;
    file_name[at] = name[k];
  }
  file_name[at] = '\0';
  return true;
}

// Closes an input. A read error is not the end of the input: what was
// said about a missing section may be wrong, so the error is reported and,
// as for an input that cannot be opened, the run ends with status 1.
// Standard input read for "-" stays open (keep_open): "-" may come again.
void end_input(stream* in, const char* name, bool keep_open = false) {
  int err = read_error(in);
  if (!keep_open) close_stream(in);
  if (err) {
    report_error(name, err);
    exit_checking_stdout(status_input_error);
  }
}

// With --stdout, an input that standard output appends to would grow as it
// is read, without end: refused, as zefpack refuses it.
bool feeds_itself(stream* in, const char* name) {
  if (!option(&unpack_options::to_stdout) || !same_regular_file(in, std_out(stream_raw)))
    return false;
  report_error(name, refuse_same_file);
  return true;
}

int unpack_stdin(stream* in) {
  return feeds_itself(in, "stdin") ? status_output_error : unpack_input(in);
}

} // namespace

int main(int argc, char** argv) {
  const char* prog = argv[0] ? argv[0] : "zefunpack";
  // A reader that goes away (zefunpack '*.zef' | head -1) takes only the
  // messages: every file is still decoded, and the failed write of standard
  // output is reported at the end.
  keep_running_on_broken_pipe();
  if (argc == 2 && is_help_switch(argv[1]) && !(command_line_options && is_long_help(argv[1]))) {
    put_help(std_out(stream_console), prog);
    exit_checking_stdout(status_ok);
  }
  if (argc == 2 && is_version_switch(argv[1])) {
    put_str(std_out(stream_console), "zefunpack " ZEF_VERSION "\n");
    exit_checking_stdout(status_ok);
  }

  int status = status_ok;
  int cur_arg = 1;
  if constexpr (command_line_options) cur_arg = take_options(argc, argv, prog);

  // The run's own files, the program and every input, are known before the
  // first section is decoded: no section replaces one of them.
  if constexpr (keeps_run_files) {
    start_run_files();
    for (int k = cur_arg; k < argc; ++k)
      if (!same(argv[k], "-")) note_run_inputs(argv[k]);
  }
  if (cur_arg >= argc) {
    stream* in = std_in(stream_raw);
    status = unpack_stdin(in);
    end_input(in, "stdin");
    exit_checking_stdout(status);
  }

  find_t ffblk;
  char file_name[path_max];
  unsigned done = 1;
  size_t ii = 0;
  while (cur_arg < argc) {
    const char* arg = argv[cur_arg];
    if (command_line_options && done && same(arg, "-")) {
      stream* in = std_in(stream_raw);
      int s = unpack_stdin(in);
      if (s > status) status = s;
      end_input(in, "stdin", true);
      ++cur_arg;
      continue;
    }
    if (done) {
      done = _dos_findfirst(arg, find_plain_files, &ffblk);
      if (done) {
        report_error(arg, int(done));
        if (int(done) != refuse_no_memory) exit_checking_stdout(status_input_error);
        // Too many matches to list: this argument is lost, the others are not.
        status = status_output_error;
        ++cur_arg;
        continue;
      }
      ii = dir_part_len(arg);
    }
    if (!build_file_name(file_name, arg, ii, ffblk.name)) {
      report_error(arg, error_name_too_long());
      exit_checking_stdout(status_input_error);
    }
    stream* out = message_stream();
    put_str(out, "Working with ");
    put_name(out, file_name);
    put_str(out, "\n");

    stream* in = open_read(file_name, stream_raw);
    if (!in) {
      report_error(file_name, last_error());
      exit_checking_stdout(status_input_error);
    }
    int s = feeds_itself(in, file_name) ? status_output_error : unpack_input(in);
    if (s > status) status = s;
    end_input(in, file_name);

    done = _dos_findnext(&ffblk);
    if (done) ++cur_arg;
  }
  exit_checking_stdout(status);
}
