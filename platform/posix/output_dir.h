// What zefunpack's options set for the POSIX backend (backend.h, "Where
// files are made"), for the calls that act on names from the data.
#pragma once

// The directory that names from the data are taken beneath: AT_FDCWD (the
// current directory) until sys_set_output_dir holds another.
extern int output_dir_fd;
// Whether a file at a name is kept (sys_keep_existing_files).
extern bool keep_existing;

// For a listing (sys_check_beside): refuse_made_by_run when name in the
// directory open as dir was listed as made before, else notes it and
// returns 0 (refuse_run_files_full once the list is full).
int note_listed(int dir, const char* name);
