// Paths for the system's wide (UTF-16) calls.
#pragma once

#include <cstddef>

// Longest path the wide calls take, terminating zero included.
constexpr size_t wide_path_max = 32768;

// Converts a path to UTF-16 as it stands, as UTF-8 when it is valid UTF-8,
// else in the ANSI code page; *len gets its length. Returns 0 or a system
// error code.
int to_wide_name(const char* path, wchar_t* out, int* len);

// Converts a path to UTF-16: as UTF-8 when it is valid UTF-8, else in the
// ANSI code page (names from old senders). A path too long for the plain
// calls becomes an absolute "\\?\" path, which they take up to
// wide_path_max. Returns 0 or a system error code.
int to_wide_path(const char* path, wchar_t* out);

// The same for a relative path taken beneath the directory dir (dir_len
// characters, an absolute path without "\\?\" and without a separator at
// its end).
int to_wide_path_beneath(const wchar_t* dir, size_t dir_len, const char* path, wchar_t* out);

// UTF-16 to UTF-8 into out (cap bytes); false when it does not fit.
bool to_utf8(const wchar_t* text, int len, char* out, size_t cap);
