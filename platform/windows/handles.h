// What sys_windows.cpp shares with the other files of the Windows backend:
// the handle table (the programs' small handle numbers and the system's
// handles behind them) and a check of names from the data.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "run_files.h"

// Files a system handle under a new number in *handle; closes it and returns
// an error when the table is full.
int keep_handle(HANDLE h, int* handle);
// The system handle behind a number.
HANDLE system_handle(int handle);
// True when a component of name, a relative name from the data, resolves to
// an existing entry of another long name (a short 8.3 alias, trailing dots
// or blanks that the system drops). wide is name as to_wide_path made it.
bool names_another_file(const char* name, const wchar_t* wide);
// The code for a directory where a file was asked for: the system says
// "access denied", which would send the user looking for a permission.
// Codes with bit 29 set are the application's own and never the system's.
constexpr int error_directory = 0x20000000 | 1;
// ERROR_ACCESS_DENIED for a failed open, or error_directory when a
// directory is at path.
int access_denied_or_directory(const wchar_t* path);
// The identity of the file open as h (run_files.h); false when the system
// does not tell.
bool file_id_of_handle(HANDLE h, file_id* id);
// The same for the file at a wide path (links followed): false when there
// is none, or a directory.
bool file_id_of_path(const wchar_t* path, file_id* id);
// ERROR_ACCESS_DENIED when the file open as h carries the read-only
// attribute, else 0. An administrator's open for writing (and wine's, run
// as root) succeeds on such a file, which the attribute still protects.
int refuse_read_only(HANDLE h);
