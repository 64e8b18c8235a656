// What a backend (platform/posix, platform/dos) provides to the shared stream
// code: unbuffered handles, error texts and process exit. Program code never
// includes this file.
#pragma once

#include <cstddef>

#include "platform_config.h"

// Handles 0, 1 and 2 are standard input, output and error on every backend.
// Each call returns 0 or the system's error code.
int sys_open_read(const char* path, int* handle);
// Creates path, or truncates it only when it is a regular file: anything
// else at the name (a link, also a dangling one, a FIFO, a device, a socket)
// gives refuse_not_regular and is neither followed, written nor truncated.
// Never blocks.
int sys_create(const char* path, int* handle);
// Creates or truncates path as the system opens it: for names the user gave.
int sys_create_any(const char* path, int* handle);
int sys_close(int handle);
// Reads or writes up to n bytes; *done gets the count (0 on reading = end).
int sys_read(int handle, void* dst, size_t n, size_t* done);
int sys_write(int handle, const void* src, size_t n, size_t* done);

const char* sys_error_text(int err);
bool sys_same_file(int handle, const char* path);
[[noreturn]] void sys_exit(int status);
