// Sizes and habits of the WebAssembly backend: the programs run inside a web
// page or Node.js, and every file is a byte array held by the JavaScript side.
// They behave as the POSIX programs do (posix_habits.h): the same message
// line ends and masked characters. The rules a header name is checked by are
// those of the system the decoded files go to, which the host names before
// each run (web_set_rules).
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

// How the system the files go to reads their names: POSIX unless the host
// says otherwise (sys_web.cpp).
extern name_rules system_name_rules;
