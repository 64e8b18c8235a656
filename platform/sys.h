// What a backend (platform/posix, platform/dos) provides to the shared stream
// code: unbuffered handles, error texts and process exit. Program code never
// includes this file.
#pragma once

#include <cstddef>

#include "platform_config.h"

// Handles 0, 1 and 2 are standard input, output and error on every backend.
// Each call returns 0 or the system's error code.
int sys_open_read(const char* path, int* handle);
// sys_create makes a file for the decoder and refuses a device where the
// system can tell (refuse_device, see stream.h); sys_create_any opens
// whatever the name is, for an output the user chose himself.
int sys_create(const char* path, int* handle);
int sys_create_any(const char* path, int* handle);
int sys_close(int handle);
// Reads or writes up to n bytes; *done gets the count (0 on reading = end).
int sys_read(int handle, void* dst, size_t n, size_t* done);
int sys_write(int handle, const void* src, size_t n, size_t* done);

const char* sys_error_text(int err);
bool sys_same_file(int handle, const char* path);
[[noreturn]] void sys_exit(int status);
