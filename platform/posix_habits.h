// The habits of the POSIX programs, shared by every backend whose programs
// must behave as they do: POSIX itself, the web backend (whose sections,
// files and messages are the POSIX programs' byte for byte) and the
// in-memory backend of the fuzz targets. Such a backend's platform_config.h
// includes this file and adds its own stream_buffer_size and
// system_name_rules.
#pragma once

#include <cstddef>

#include "name_rules.h"

// Messages show names as UTF-8 text, whatever rules judged them: the
// terminal's, or the page's when the web host asks for DOS's rules.
constexpr int shown_name_rules = ZEF_RULES_POSIX;
// Standard input, output, error and two files.
constexpr int stream_slots = 5;
// Messages end in a bare line feed.
constexpr bool console_is_text = false;
// Longest path the system accepts, terminating zero included; a longer name
// on a header line is reported as too long.
constexpr size_t path_max = 4096;
// Longest name a directory entry may have, terminating zero included.
constexpr size_t find_name_max = 256;

// The keys that end input typed at the terminal (nobody types into the web
// page's programs, where the text only completes the contract).
constexpr char end_of_input_keys[] = "Ctrl-D";
