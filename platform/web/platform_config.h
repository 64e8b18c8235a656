// Sizes and habits of the WebAssembly backend: the programs run inside a web
// page or Node.js, and every file is a byte array held by the JavaScript side.
// They behave as the POSIX programs do (posix_habits.h): the same name rules,
// message line ends and masked characters.
#pragma once

#include <cstddef>

#include "posix_habits.h"

// Large buffers: each one crosses into JavaScript once, so fewer crossings
// mean faster runs. They are zero-filled data and add nothing to the module.
constexpr size_t stream_buffer_size = size_t{1} << 20;
// Files chosen and downloads: no file of the run's own is ever replaced.
constexpr bool keeps_run_files = false;
// The page and the module choose what the options choose themselves.
constexpr bool command_line_options = false;
