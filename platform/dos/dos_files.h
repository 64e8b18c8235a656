// What the files of the DOS backend share: the error codes of the program's
// own, the calls on open handles and the names DOS gives files.
// sys_dos.cpp opens, reads, writes and closes; same_file_dos.cpp tells
// whether two names or handles reach one file; replace_dos.cpp checks and
// replaces the files that the data names; error_text_dos.cpp says what a
// code means.
#pragma once

#include <cstddef>
#include <cstdint>

#include "int21.h"

// DOS error code for a write that stored fewer bytes than asked: the disk is
// full (DOS itself reports no error then, only a short count).
constexpr int disk_full = 0x27;
// A directory of the path is not there (or the path is longer than DOS
// takes).
constexpr int path_not_found = 0x03;
// Refused access to a file.
constexpr int access_denied = 0x05;
// The longest fully qualified path DOS takes, drive and terminating zero
// included.
constexpr size_t dos_path_limit = 80;
// Attributes (int 21h 4300h) that forbid writing at a name.
constexpr uint32_t read_only_attribute = 0x01;
constexpr uint32_t volume_label_attribute = 0x08;
constexpr uint32_t directory_attribute = 0x10;
// What a call returns when the critical error handler answered "fail".
constexpr uint32_t fail_on_critical = 0x53;
// Conditions that the programs find, never DOS: codes of the program's own,
// above every DOS error code and one byte each, as the table of texts
// (error_text_dos.cpp) keeps them.
// A name longer than DOS paths can be.
constexpr int name_too_long = 0xF0;
// Standard output turned out to be the file on standard input.
constexpr int same_file_output = 0xF1;
// A directory named where a file was asked for.
constexpr int is_directory = 0xF2;
// Every temporary name ZEFUNPAC.$$0-$$9 beside a file to replace is taken.
constexpr int temp_names_taken = 0xF3;
// The directory has no free entry for a new file (a FAT root directory).
constexpr int directory_full = 0xF4;
// The name is the disk's volume label (an entry of the root directory).
constexpr int volume_label = 0xF5;

// The attributes of what is at path (int 21h 4300h): true and the
// attribute bits, or false and DOS's error code.
bool attributes_of(const char* path, uint32_t* attributes);
// Why nothing may be written at a name whose entry has these attributes: a
// directory, the volume label, a read-only file; 0 when it may.
int refusal_by_attributes(uint32_t attributes);
// What a failed create of path reports, its directory part dir_len
// characters: a directory that is there but takes no new entry (a full FAT
// root directory) makes DOS's FAT driver say "file not found", as a
// missing directory does.
int create_error(int err, const char* path, size_t dir_len);
// The failing call's error code (see sys_dos.cpp for the critical error).
int error_code(const dos_regs& r);
// Opens or creates path with int 21h function (AX) and remembers its
// canonical name for the handle.
int open_with(uint32_t function, const char* path, int* handle);
// The canonical name that path had when handle was opened through it; null
// for a handle the program inherited.
const char* opened_name(int handle);
// The fully qualified name DOS itself uses for path (int 21h 60h): drive,
// directory from the root, upper case, "\" separators, "." and ".."
// resolved. False when DOS cannot make one.
bool canonical_name(const char* path, char* out);

// IOCTL get device information (int 21h 4400h): bit 7 of the word is set for
// a device; for a file bits 0-5 hold its drive (0 = A:).
bool device_info(int handle, uint32_t* info);
bool is_device(int handle);
// Moves the file pointer (int 21h 42h, origin 0 start, 1 here, 2 end) and
// returns where it is.
bool seek(int handle, uint32_t origin, uint32_t offset, uint32_t* at);

// Called by sys_write after done bytes reached handle, while a check of the
// encoder's output is on (same_file_dos.cpp): true when they went into the
// program's own input, after they have been taken back. A program that never
// turns the check on (the decoder) carries none of its code.
extern bool (*after_write)(int handle, size_t done);
