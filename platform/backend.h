// The contract of a backend: everything that one folder of platform/ (posix,
// dos, memory, ...) provides, and nothing else. A new backend is written
// from this file alone: its folder holds
//   - platform_config.h: the constants below, under "Sizes and habits";
//   - source files that define every function declared here (the in-memory
//     backend of the fuzz targets leaves out the directory search);
//   - backend.cmake: its sources and how a program is linked (see
//     platform/posix/backend.cmake), and, for a cross build,
//     toolchain.cmake and a preset in CMakePresets.json.
// The shared stream layer (stream.cpp) is built on the calls below; program
// code reaches them only through stream.h and find.h. stream.h and find.h
// show program code the sizes and habits, the error codes (error_codes.h)
// and the search, not the calls.
#pragma once

#include <cstddef>

// Sizes and habits, as constexpr values in the backend's platform_config.h:
//   size_t stream_buffer_size  bytes buffered per stream (at least 256)
//   int stream_slots           streams open at once: the three standard ones
//                              and the files a program opens (two)
//   bool console_is_text       messages end in CR LF (true) or LF (false)
//   size_t path_max            longest path the system takes, zero included
//   size_t find_name_max       longest name of a directory entry, zero included
//   name_rules system_name_rules  how the system reads file names: one of
//                              the values of name_rules.h, or a new one there;
//                              a variable where the host chooses it per run
//   int shown_name_rules       the rule set whose masking messages apply to
//                              names (zef_shown_name): how the console or page
//                              shows text, whatever rules judged the name
//   char end_of_input_keys[]   the keys that end input typed at a terminal
//   bool keeps_run_files       the backend knows the run's own files
//                              (run_files.h): it gives sys_file_id and
//                              sys_program_id, and its sys_create_beside
//                              asks run_file_refusal, its sys_replace
//                              notes what it made
//   bool command_line_options  zefunpack takes its long options: the backend
//                              builds platform/output_place.cpp and defines
//                              the calls under "Where files are made" below
// A backend whose programs behave as the POSIX ones takes all but
// stream_buffer_size and system_name_rules from posix_habits.h.
#include "platform_config.h"

// The directory search that program code calls (find.h), built on the
// two calls below and is_dir_separator.
#include "find.h"
#include "run_files.h"

// What a backend gives the search, besides is_dir_separator (find.h).
// What is at a path: 0 and whether it is a directory, or the system's error
// code when nothing is there (a backend may report a directory so too).
unsigned sys_path_kind(const char* path, bool* is_dir);
// Adds to list (name_list.h) the name of every entry of a directory that is
// no directory and whose name matches a pattern, "*" and "?" as the system
// matches names (a backend may leave the matching to its system). path is
// the directory part, dir_len bytes (none: the current directory; else
// ending in a separator), then the pattern. 0, the system's error code, or
// refuse_no_memory when the list cannot grow.
unsigned sys_list_dir(const char* path, size_t dir_len, name_list* list);
// The system's error code for a missing file: what a search that found no
// match, or whose matches all went before they were served, reports.
int error_no_such_file();

// --- Error codes for conditions found without the system, so that their
// reports carry the system's own text: error_is_directory here, and in
// error_codes.h, which program code sees too, error_name_too_long and the
// refusals that are no system error.
int error_is_directory();
#include "error_codes.h"

// --- Unbuffered files. Handles 0, 1 and 2 are standard input, output and
// error. Each call returns 0 or the system's error code.
int sys_open_read(const char* path, int* handle);
// Creates or truncates path as the system opens it: for names the user gave.
int sys_create_any(const char* path, int* handle);
// Replacing a file whose name came from the data, so that a failed or
// interrupted run leaves it as it was: the bytes go to a new temporary file
// beside it, which takes its place only when complete. One at a time.
//   sys_create_beside checks what is at path and creates, truncates or
//   writes nothing there, and never blocks: a link (also a dangling one), a
//   FIFO, a device or a socket gives refuse_not_regular (error_codes.h; on
//   DOS, which tells a device only by opening it, refuse_device), a file
//   that may not be written the system's error. It creates the temporary
//   file exclusively in path's directory, out of the way of common wildcard
//   patterns (for the user alone when it is to replace a file; as any new
//   file, with what the directory gives, when nothing is there), and
//   returns its handle.
//   sys_replace closes the handle, gives the temporary file what the file
//   checked at path has (permission bits and, where the system has them,
//   owner, access list and user attributes; nothing of a file that took
//   the name since the check; a new file keeps what it was created with)
//   and puts it in path's place; on failure it removes it and returns the
//   error, path untouched. Only the file written is put in place: when
//   another file has taken the temporary name, that file is left alone and
//   the call fails with refuse_temp_replaced.
//   sys_discard closes the handle and removes the temporary file.
// path stays valid and unchanged until sys_replace or sys_discard.
// A backend that can end on a signal or a console event removes the
// temporary file before it ends.
int sys_create_beside(const char* path, int* handle);
// The same for a name the user gave (zefpack's output): it may lead
// anywhere the user may write, and where the system has links, a link at
// the name (the user's own) is followed to the name it leads to, whose file
// is the one replaced; the links stay. What sys_create_beside refuses there
// besides (a device, a FIFO) it refuses alike, for the caller to write as
// the system opens it.
int sys_create_beside_named(const char* path, int* handle);
int sys_replace(int handle);
void sys_discard(int handle);
int sys_close(int handle);
// Reads or writes up to n bytes; *done gets the count (0 on reading = end).
int sys_read(int handle, void* dst, size_t n, size_t* done);
int sys_write(int handle, const void* src, size_t n, size_t* done);

// --- Where files are made (backends with command_line_options only).
// sys_set_output_dir opens the directory at path once and holds it: from
// then on every path given to sys_create_beside, sys_check_beside and
// sys_same_file is taken beneath that directory, as it was beneath the
// current one, wherever the directory is moved or renamed meanwhile. 0 or
// the system's error code (a file at path: its code for "not a directory").
int sys_set_output_dir(const char* path);
// With keep, from now on sys_create_beside refuses with refuse_exists
// whatever is at its path, and sys_replace never puts its file over one that
// appeared there meanwhile (refuse_exists again); without, files at a path
// are replaced again (a binding's caller chooses for each file).
void sys_keep_existing_files(bool keep);
// What sys_create_beside would return for path, with nothing created: 0 or
// its refusal. For a listing: a name that an earlier call found free, which
// the run would have made by then, gives refuse_made_by_run.
int sys_check_beside(const char* path);

// --- The rest of the process.
// The system's text for an error code, without a line end.
const char* sys_error_text(int err);
// name as the system spells the file it makes of it, in UTF-8, for
// messages: name itself where the bytes are the name, else a copy in buf
// (cap bytes), e.g. bytes in the ANSI code page converted on Windows.
const char* sys_shown_name(const char* name, char* buf, size_t cap);
// True when path names the regular file open as handle (through any path or
// link). Devices and pipes never count: the same device may be read and
// written at once, and a name can only truncate a file.
bool sys_same_file(int handle, const char* path);
// True when both handles are open on one and the same regular file (devices
// and pipes never count: reading and writing them does not feed back).
bool sys_same_regular_file(int a, int b);
// Where keeps_run_files is true: the identity of the file at path (links
// followed, as an open follows them), and of the running program's own
// file; false when there is none or the system does not tell.
bool sys_file_id(const char* path, file_id* id);
bool sys_program_id(file_id* id);
// True when the handle reads from a person at a keyboard.
bool sys_is_terminal(int handle);
// From now on a write to a pipe that nobody reads fails with the system's
// error code instead of ending the process (a signal on POSIX); a backend
// whose writes fail so anyway does nothing.
void sys_keep_running_on_broken_pipe();
// Ends the process with the status; the stream layer has flushed.
[[noreturn]] void sys_exit(int status);
