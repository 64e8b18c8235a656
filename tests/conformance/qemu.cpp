// The emulated targets: the POSIX programs built for another processor
// (tests/cross), each run under that processor's emulator through the cross
// build's "emulated" script. They are the native programs on other
// hardware, so the adapter is the native one; only their paths differ.
#include <string>

#include "conformance.h"
#include "run_program.h"

namespace {

std::string cross_dir; // the cross build the test was given

std::string program_path(const std::string& program) {
  return cross_dir + "/" + program;
}

std::string run_emulated(const std::vector<row>& rows, const std::string& root,
                         std::map<std::string, outcome>* outcomes) {
  std::string emulated = cross_dir + "/emulated";
  for (const std::string& file : {emulated, program_path("zefpack"), program_path("zefunpack")})
    if (!file_exists(file)) return file + " is missing: is " + cross_dir + " a cross build?";
  return run_as_processes(emulated_target(cross_dir), rows, root, emulated, outcomes);
}

} // namespace

target emulated_target(const std::string& build_dir) {
  cross_dir = build_dir;
  target t = native_target();
  t.facts.name = "qemu";
  t.shown_program = program_path;
  t.run = run_emulated;
  return t;
}
