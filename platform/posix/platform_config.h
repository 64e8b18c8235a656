// Sizes and habits of the POSIX backend: the habits in posix_habits.h, which
// the backends that behave as it does share.
#pragma once

#include <cstddef>

#include "posix_habits.h"

// How the system reads file names (see name_rules.h): only "/" separates
// components, and a name that starts with it is absolute.
constexpr name_rules system_name_rules = posix_name_rules;

// Large buffers keep system calls rare; memory stays constant.
constexpr size_t stream_buffer_size = size_t{1} << 17;
// The run's own files are known by device and inode (run_files.h).
constexpr bool keeps_run_files = true;
// zefunpack takes the long options (--list, --stdout, --directory, ...).
constexpr bool command_line_options = true;
