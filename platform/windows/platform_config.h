// Sizes and habits of the Windows console backend.
#pragma once

#include <cstddef>

#include "name_rules.h"

// Large buffers keep system calls rare, as on POSIX; they live in the
// program's zero-filled data and add nothing to the .exe.
constexpr size_t stream_buffer_size = size_t{1} << 17;
// Standard input, output, error and two files.
constexpr int stream_slots = 5;
// Messages end in CR LF, as console text does.
constexpr bool console_is_text = true;
// Longest path the programs handle, in UTF-8 bytes with the terminating zero.
// Longer relative and absolute paths than the system's 260 characters are
// reached through the "\\?\" form (see wide_path.cpp).
constexpr size_t path_max = 4096;
// Longest name of a directory entry in UTF-8, zero included: a long name
// has at most 255 UTF-16 units, up to 765 bytes of UTF-8.
constexpr size_t find_name_max = 1024;
// How this system reads file names (see name_rules.h).
constexpr name_rules system_name_rules = windows_name_rules;
// Messages show names as UTF-8 text.
constexpr int shown_name_rules = ZEF_RULES_WINDOWS;
// The keys that end input typed at the console.
constexpr char end_of_input_keys[] = "Ctrl-Z then Enter";
// The run's own files are known by volume serial number and file index
// (run_files.h).
constexpr bool keeps_run_files = true;
// zefunpack takes the long options (--list, --stdout, --directory, ...).
constexpr bool command_line_options = true;
