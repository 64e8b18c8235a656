// Sizes and habits of the MS-DOS backend. Code, data, buffers and the stack
// share one 64 KiB segment, so buffers are small.
#pragma once

#include <cstddef>

#include "name_rules.h"

// One DOS read or write per 2 KiB keeps int 21h calls rare enough.
constexpr size_t stream_buffer_size = 2048;
// No run holds more than four streams at once: zefunpack's input, its
// output file, standard output and error (standard input replacing the
// input file when there is none); zefpack's input, output and standard
// error.
constexpr int stream_slots = 4;
// Messages end in CR LF, as every DOS text does.
constexpr bool console_is_text = true;
// Longest path DOS accepts (drive, directory, name), terminating zero included.
constexpr size_t path_max = 128;
// Longest name of a directory entry: eight, a dot, three and a zero.
constexpr size_t find_name_max = 13;

// How this system reads file names (see name_rules.h).
constexpr name_rules system_name_rules = dos_name_rules;
// Messages show a name byte by byte in the console's code page.
constexpr int shown_name_rules = ZEF_RULES_DOS;
// The keys that end input typed at the terminal.
constexpr char end_of_input_keys[] = "Ctrl-Z then Enter";
// The run's own files are not kept (run_files.h): the program's own file is
// refused by its name and bytes (replace_dos.cpp).
constexpr bool keeps_run_files = false;
// The programs keep the command line they always had, and their size.
constexpr bool command_line_options = false;
