// Error codes that program code and the backends share: the refusals that
// report_error (stream.h) has its own texts for, and the system's code for a
// name that is too long. Program code gets them with stream.h, without the
// backend's calls (backend.h).
#pragma once

#include "zef.h"

// The system's error code for a name longer than it takes, for names that
// the programs find too long themselves, so that their reports carry the
// system's own text.
int error_name_too_long();

// Refusals that are no system error: negative, so that they never collide
// with a system's error codes; report_error writes their text. sys_create_beside
// (backend.h) returns refuse_not_regular; a backend may return the others
// for names its system treats specially (refuse_alias: the name is another
// file's second, short name).
constexpr int refuse_not_regular = -3;   // "Not a regular file"
constexpr int refuse_messages_file = -6; // "Messages go to this file"
constexpr int refuse_no_memory = -8;     // "Not enough memory"
// sys_replace: the temporary name no longer leads to the file written.
constexpr int refuse_temp_replaced = -9; // "Temporary file replaced by another program"
// sys_create_beside: the file at the name is one of the run's own
// (run_files.h), or the run cannot tell whether it is.
constexpr int refuse_running_program = -10; // "Name of the running program"
constexpr int refuse_run_input = -11;       // "Input of this run"
constexpr int refuse_made_by_run = -12;     // "Made by this run already"
constexpr int refuse_run_files_full = -13;  // "Too many files in this run to check"
// sys_create_beside: a link among the name's directories belongs to another
// user than the one who runs the program (and not to root).
constexpr int refuse_foreign_link = -14; // "Link owned by another user"

// The text of a refusal above (a negative code), for reports: the
// library's text for a name refused by its spelling.
const char* refusal_text(int code);
// A name from the data leads to the file being read.
constexpr int refuse_same_file = -15; // "input and output are the same file"
// Existing files are kept (sys_keep_existing_files): something is at the name.
constexpr int refuse_exists = -7; // "File exists"

// A name refused by its spelling, for a reason of the library's name check
// (zef_check_name): report_error writes the library's text for the reason.
constexpr int refuse_name = -16;
constexpr int refuse_name_for(int reason) {
  return refuse_name - reason;
}
constexpr int refuse_outside_dir = refuse_name_for(ZEF_NAME_OUTSIDE);
constexpr int refuse_control_chars = refuse_name_for(ZEF_NAME_CONTROL);
constexpr int refuse_device = refuse_name_for(ZEF_NAME_DEVICE);
constexpr int refuse_wildcards = refuse_name_for(ZEF_NAME_WILDCARDS);
constexpr int refuse_alias = refuse_name_for(ZEF_NAME_OTHER_FILE);
