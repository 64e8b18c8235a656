// The texts of the refusals that are no system error (error_codes.h): what
// the programs' reports say, and what the Python package's errors say.
#include "error_codes.h"
#include "platform_config.h"

namespace {

// Only where the backend keeps the run's own files (run_files.h) and checks
// the owners of links: the DOS programs, held to 12 KiB, carry no text they
// never say (nor the web build, which keeps none).
[[maybe_unused]] const char* identity_text(int code) {
  switch (code) {
  case refuse_running_program:
    return "Name of the running program";
  case refuse_run_input:
    return "Input of this run";
  case refuse_made_by_run:
    return "Made by this run already";
  case refuse_run_files_full:
    return "Too many files in this run to check";
  case refuse_foreign_link:
    return "Link owned by another user";
  default:
    return nullptr;
  }
}

} // namespace

const char* refusal_text(int code) {
  if (code <= refuse_name)
    if (const char* text = zef_name_reason(refuse_name - code)) return text;
  if constexpr (keeps_run_files)
    if (const char* text = identity_text(code)) return text;
  // Only the programs that take options keep existing files.
  if (command_line_options && code == refuse_exists) return "File exists";
  switch (code) {
  case refuse_same_file:
    return "input and output are the same file";
  case refuse_not_regular:
    return "Not a regular file";
  case refuse_messages_file:
    return "Messages go to this file";
  case refuse_no_memory:
    return "Not enough memory";
  case refuse_temp_replaced:
    return "Temporary file replaced by another program";
  default:
    return "Name refused";
  }
}
