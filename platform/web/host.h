// The calls the JavaScript side provides (module "zef"). Files are addressed
// by handle; 0, 1 and 2 are standard input, output and error. A negative
// result is an error code, negated.
#pragma once

#include <cstddef>

#define ZEF_HOST(name) __attribute__((import_module("zef"), import_name(#name)))

extern "C" {
// Opens the named file (zero-terminated) for reading.
ZEF_HOST(open_read) int host_open_read(const char* path);
// Creates or empties the named file for writing.
ZEF_HOST(create) int host_create(const char* path);
ZEF_HOST(close) int host_close(int handle);
// Copies up to n bytes into dst; returns the count, 0 at the end.
ZEF_HOST(read) int host_read(int handle, void* dst, size_t n);
// Takes the n bytes at src; returns the count taken.
ZEF_HOST(write) int host_write(int handle, const void* src, size_t n);
// Ends the run with the status: the JavaScript side unwinds the call.
[[noreturn]] ZEF_HOST(exit) void host_exit(int status);
}
