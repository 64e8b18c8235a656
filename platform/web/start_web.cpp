// The entry the JavaScript side calls: it writes the arguments, each ending
// in a zero byte, into web_args and calls web_run with their count. The run
// ends in exit_program, which unwinds through the host. A module instance
// serves one run after another: each starts with no stream open, and the
// host puts the stack pointer (exported) back where it was before the
// unwinding.
#include <cstddef>

#include "stream.h"
#include "zef.h"

int zefpack_main(int argc, char** argv);
int zefunpack_main(int argc, char** argv);

namespace {

constexpr int args_max = 8;
// Room for two names of the longest kind and more: an argument the
// JavaScript side cuts to fit is still one zefpack refuses as too long.
char arg_text[2 * (ZEF_NAME_MAX + 1) + 256];
constexpr const char* arg_end = arg_text + sizeof arg_text;

} // namespace

extern "C" {

__attribute__((export_name("web_args"))) char* web_args() {
  return arg_text;
}

__attribute__((export_name("web_args_size"))) size_t web_args_size() {
  return sizeof arg_text;
}

// program: 0 runs zefpack, 1 zefunpack.
__attribute__((export_name("web_run"))) int web_run(int program, int argc) {
  forget_streams();
  char* argv[args_max + 1] = {};
  if (argc < 1 || argc > args_max) return -1;
  char* p = arg_text;
  for (int k = 0; k < argc; ++k) {
    argv[k] = p;
    while (p < arg_end && *p)
      ++p;
    if (p == arg_end) return -1;
    ++p;
  }
  return program == 0 ? zefpack_main(argc, argv) : zefunpack_main(argc, argv);
}

// Writes the first argument to standard error as the programs' messages show
// a name, so that the page shows names from the data the same way.
__attribute__((export_name("web_show_name"))) void web_show_name() {
  forget_streams();
  arg_text[sizeof arg_text - 1] = '\0';
  put_name(std_err(), arg_text);
  exit_program(0);
}
}
