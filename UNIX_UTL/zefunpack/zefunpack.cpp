// zefunpack: re-creates the file carried by the first encoded section of each
// input.
//
//   zefunpack                  decode standard input
//   zefunpack file...          decode every file that each argument matches
//
// Arguments may hold the wildcards "*" and "?" in their last component; the
// program expands them itself with the platform's directory search.
#include <cstddef>

#include "exit_status.h"
#include "find.h"
#include "help_switch.h"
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
void end_input(stream* in, const char* name) {
  int err = read_error(in);
  close_stream(in);
  if (err) {
    report_error(name, err);
    exit_checking_stdout(status_input_error);
  }
}

} // namespace

int main(int argc, char** argv) {
  const char* prog = argv[0] ? argv[0] : "zefunpack";
  // A reader that goes away (zefunpack '*.zef' | head -1) takes only the
  // messages: every file is still decoded, and the failed write of standard
  // output is reported at the end.
  keep_running_on_broken_pipe();
  if (argc == 2 && is_help_switch(argv[1])) {
    put_help(std_out(stream_console), prog);
    exit_checking_stdout(status_ok);
  }
  if (argc == 2 && is_version_switch(argv[1])) {
    put_str(std_out(stream_console), "zefunpack " ZEF_VERSION "\n");
    exit_checking_stdout(status_ok);
  }

  // The run's own files, the program and every input, are known before the
  // first section is decoded: no section replaces one of them.
  if constexpr (keeps_run_files) {
    start_run_files();
    for (int k = 1; k < argc; ++k)
      note_run_inputs(argv[k]);
  }

  int status = status_ok;
  if (argc < 2) {
    stream* in = std_in(stream_raw);
    if (!unpack_input(in)) status = status_output_error;
    end_input(in, "stdin");
    exit_checking_stdout(status);
  }

  find_t ffblk;
  char file_name[path_max];
  int cur_arg = 1;
  unsigned done = 1;
  size_t ii = 0;
  while (cur_arg < argc) {
    const char* arg = argv[cur_arg];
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
    stream* out = std_out(stream_console);
    put_str(out, "Working with ");
    put_name(out, file_name);
    put_str(out, "\n");

    stream* in = open_read(file_name, stream_raw);
    if (!in) {
      report_error(file_name, last_error());
      exit_checking_stdout(status_input_error);
    }
    if (!unpack_input(in)) status = status_output_error;
    end_input(in, file_name);

    done = _dos_findnext(&ffblk);
    if (done) ++cur_arg;
  }
  exit_checking_stdout(status);
}
