// Sizes and habits of the POSIX backend.
#pragma once

#include <cstddef>

#include "name_rules.h"

// Large buffers keep system calls rare; memory stays constant.
constexpr size_t stream_buffer_size = size_t{1} << 17;
// Standard input, output, error and two files.
constexpr int stream_slots = 5;
// Messages end in a bare line feed.
constexpr bool console_is_text = false;
// Longest path the system accepts, terminating zero included.
constexpr size_t path_max = 4096;
// Longest name a directory entry may have, terminating zero included.
constexpr size_t find_name_max = 256;

// How this system reads file names (see name_rules.h).
constexpr name_rules system_name_rules = posix_name_rules;
// Terminals here may take bytes 0x80-0x9F and UTF-8 C1 and bidirectional
// controls as controls: messages show them as "?".
constexpr bool high_controls = true;
// The keys that end input typed at the terminal.
constexpr char end_of_input_keys[] = "Ctrl-D";
