// What zefunpack's options set for the Windows backend (backend.h, "Where
// files are made"), for the calls that act on names from the data.
#pragma once

// A name from the data as a wide path: beneath the directory the files are
// made in (sys_set_output_dir), else as to_wide_path makes it. 0 or a
// system error code.
int to_wide_output_path(const char* name, wchar_t* out);
// Whether a file at a name is kept (sys_keep_existing_files).
extern bool keep_existing;

// For a listing (sys_check_beside): refuse_made_by_run when the wide path
// was listed as made before (its full path, without regard to case), else
// notes it and returns 0 (refuse_run_files_full once the list is full).
int note_listed(const wchar_t* path);
