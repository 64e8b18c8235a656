// Sizes of the in-memory test backend, whose programs behave as the POSIX
// ones (posix_habits.h). The stream buffer is as small as write_space
// allows, so that short inputs already cross buffer edges.
#pragma once

#include <cstddef>

#include "posix_habits.h"

// How the system reads file names (see name_rules.h): only "/" separates
// components, and a name that starts with it is absolute.
constexpr name_rules system_name_rules = posix_name_rules;

constexpr size_t stream_buffer_size = 256;
// No run of its own: the fuzz targets decode sections one at a time.
constexpr bool keeps_run_files = false;
// The fuzz targets run the programs' work without their command line.
constexpr bool command_line_options = false;
