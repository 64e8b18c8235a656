// Error codes that program code and the backends share: the refusals that
// report_error (stream.h) has its own texts for, and the system's code for a
// name that is too long. Program code gets them with stream.h, without the
// backend's calls (backend.h).
#pragma once

// The system's error code for a name longer than it takes, for names that
// the programs find too long themselves, so that their reports carry the
// system's own text.
int error_name_too_long();

// Refusals that are no system error: negative, so that they never collide
// with a system's error codes; report_error writes their text. sys_create
// (backend.h) returns refuse_not_regular; a backend may return the others
// for names its system treats specially (refuse_alias: the name is another
// file's second, short name).
constexpr int refuse_outside_dir = -1;   // "Name leads outside the current directory"
constexpr int refuse_control_chars = -2; // "Name holds control characters"
constexpr int refuse_not_regular = -3;   // "Not a regular file"
constexpr int refuse_device = -4;        // "Name of a device"
constexpr int refuse_wildcards = -5;     // "Name holds wildcards"
constexpr int refuse_messages_file = -6; // "Messages go to this file"
constexpr int refuse_alias = -7;         // "Name of another file"
constexpr int refuse_no_memory = -8;     // "Not enough memory"
// sys_replace: the temporary name no longer leads to the file written.
constexpr int refuse_temp_replaced = -9; // "Temporary file replaced by another program"
