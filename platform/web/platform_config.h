// Sizes and habits of the WebAssembly backend: the programs run inside a web
// page or Node.js, and every file is a byte array held by the JavaScript side.
#pragma once

#include <cstddef>

#include "name_rules.h"

// Large buffers: each one crosses into JavaScript once, so fewer crossings
// mean faster runs. They are zero-filled data and add nothing to the module.
constexpr size_t stream_buffer_size = size_t{1} << 20;
// Standard input, output, error and two files.
constexpr int stream_slots = 5;
// Messages end in a bare line feed, as the POSIX programs write them.
constexpr bool console_is_text = false;
// Longest name taken from a header line, terminating zero included.
constexpr size_t path_max = 4096;
// Longest name of a file, terminating zero included.
constexpr size_t find_name_max = 256;

// Names on header lines follow the POSIX rules (see name_rules.h): only "/"
// separates components, and a name that starts with it is absolute.
constexpr name_rules system_name_rules = posix_name_rules;
// A page shows names in text where bidirectional controls could reorder
// what the user reads: messages mask them, the C1 controls and bytes
// 0x80-0x9F outside UTF-8 as "?".
constexpr bool high_controls = true;
// Nobody types into these programs; the text is there for the contract.
constexpr char end_of_input_keys[] = "Ctrl-D";
