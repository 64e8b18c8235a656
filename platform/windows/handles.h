// What sys_windows.cpp shares with the other files of the Windows backend:
// the handle table (the programs' small handle numbers and the system's
// handles behind them) and a check of names from the data.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// Files a system handle under a new number in *handle; closes it and returns
// an error when the table is full.
int keep_handle(HANDLE h, int* handle);
// The system handle behind a number.
HANDLE system_handle(int handle);
// True when the last component of path is another file's short 8.3 alias.
bool names_an_alias(const wchar_t* path);
