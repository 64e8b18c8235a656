// Sizes and habits of the Windows console backend.
#pragma once

#include <cstddef>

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
// Names as the system reads them: "\" and "/" separate, a drive ":" makes a
// name absolute, DOS device names and wildcards are no file names.
constexpr bool dos_names = true;
// CONIN$ and CONOUT$ name the console on Windows, as CON does; COM0, LPT0
// and COM or LPT with a superscript 1, 2 or 3 are ports.
constexpr bool console_device_names = true;
// Terminals here may take bytes 0x80-0x9F and UTF-8 C1 and bidirectional
// controls as controls: messages show them as "?".
constexpr bool high_controls = true;
// The keys that end input typed at the console.
constexpr char end_of_input_keys[] = "Ctrl-Z then Enter";
