// What a backend (platform/posix, platform/dos) provides to the shared stream
// code: unbuffered handles, error texts and process exit. Program code never
// includes this file.
#pragma once

#include <cstddef>

#include "platform_config.h"

// Handles 0, 1 and 2 are standard input, output and error on every backend.
// Each call returns 0 or the system's error code.
int sys_open_read(const char* path, int* handle);
int sys_create(const char* path, int* handle);
int sys_close(int handle);
// Reads or writes up to n bytes; *done gets the count (0 on reading = end).
int sys_read(int handle, void* dst, size_t n, size_t* done);
int sys_write(int handle, const void* src, size_t n, size_t* done);

const char* sys_error_text(int err);
bool sys_same_file(int handle, const char* path);
// True when both handles are open on one and the same regular file (devices
// and pipes never count: reading and writing them does not feed back).
bool sys_same_regular_file(int a, int b);
// True when the handle reads from a person at a keyboard.
bool sys_is_terminal(int handle);
[[noreturn]] void sys_exit(int status);
