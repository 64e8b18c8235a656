// The run's own files: the running program, the inputs of this run and the
// files it has made, known by identity (the same file through any name or
// link), so that a section never replaces one of them. zefunpack starts
// the bookkeeping and names its inputs; the backend that replaces files
// (sys_create_beside, sys_replace) asks and notes. Nothing is kept until a
// run starts it, so that a host that replaces files for other callers (a
// binding) refuses nothing of the sort unless it asks to.
#pragma once

#include <cstddef>

#include "platform_config.h"

// What makes a file one and the same for its system: POSIX's device and
// inode numbers, Windows' volume serial number and file index.
struct file_id {
  unsigned long long volume, index;
};

// Starts a run: forgets every file noted before and notes the running
// program's own file.
void start_run_files();
// Notes every file that an argument of the run matches (wildcards
// expanded, as the run will expand them) as an input of this run.
void note_run_inputs(const char* pattern);

// For the backend. The refusal (error_codes.h) for replacing the existing
// file id, 0 when it is none of the run's own: refuse_running_program,
// refuse_run_input, refuse_made_by_run; refuse_run_files_full when the
// table filled up and so cannot tell.
int run_file_refusal(const file_id& id);
// Notes a file that the run made (put in place).
void note_run_made(const file_id& id);
