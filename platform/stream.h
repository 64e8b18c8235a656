// Buffered byte streams: the only way program code reaches files, standard
// input, standard output and standard error. The buffering and the text
// rules live in platform/stream.cpp, the same for every backend (POSIX,
// MS-DOS, Windows, the web page's host and the in-memory one of the tests);
// each backend supplies the calls of backend.h beneath them.
#pragma once

#include <cstddef>

// The backend's sizes and habits (path_max, stream_buffer_size) and the
// error codes that reports take come with the streams; the backend's own
// calls (backend.h) do not.
#include "error_codes.h"
#include "platform_config.h"

struct stream;

enum stream_mode : unsigned char {
  // Bytes pass unchanged.
  stream_raw,
  // Messages for a person: the platform's own line ends (LF on POSIX, a
  // written line feed as CR LF on DOS and Windows), flushed at the end of
  // every write that holds a line feed. Reading is raw.
  stream_console,
};

// Standard streams. The mode is fixed by the first call for each.
stream* std_in(stream_mode mode);
stream* std_out(stream_mode mode);
stream* std_err();

// Opening fails with a null result; last_error() then holds the reason.
stream* open_read(const char* path, stream_mode mode);
// A file whose name came from outside (a header line), written beside its
// name: a link, FIFO, device or socket at the name is refused with
// refuse_not_regular and left untouched (where the system tells a device
// only by opening it, as DOS does, it is closed unwritten and refused with
// refuse_device); otherwise a new temporary file in the same directory,
// which close_stream puts in place of the name when every write succeeded.
// Until then the file at the name stays as it was; after an error
// close_stream removes the temporary file and returns the error.
stream* create_beside(const char* path, stream_mode mode);
// A file the user named, written as create_beside writes one: beside its
// name, put in place by close_stream when every write succeeded, so that
// a failure or an interruption leaves the file there as it was. The name
// may lead anywhere the user may write; a link at it is followed, and the
// file it leads to is replaced, keeping its permission bits and attributes
// (a read-only file is refused). A device or FIFO at the name has nothing
// to keep: it is written as the system opens it (create_write_any).
stream* create_replacing(const char* path, stream_mode mode);
// Closes a stream without putting its file in place: a stream of
// create_beside or create_replacing leaves the file at the name as it was;
// any other is closed as close_stream closes it, keeping what it wrote.
void discard_stream(stream* s);
// A file the user named: created or truncated as the system opens it, links
// followed, devices (a printer) and FIFOs written.
stream* create_write_any(const char* path, stream_mode mode);
int last_error();

// Flushes, closes and frees the stream. Returns the first error the stream
// met (reading, writing or closing), 0 if none.
int close_stream(stream* s);

// Reading without a copy: read_view returns the buffered bytes not yet read,
// refilling the buffer first when it is empty, and their count in *n (0 at the
// end of the input or after a read error). read_skip(s, k) marks the first k
// of them (k at most *n) as read.
const unsigned char* read_view(stream* s, size_t* n);
void read_skip(stream* s, size_t k);

// The error that ended reading, 0 if the input simply ended.
int read_error(stream* s);

// Writing. Errors are kept in the stream and returned by close_stream and
// flush_stream.
void write_bytes(stream* s, const void* src, size_t n);
void put_str(stream* s, const char* text);
int flush_stream(stream* s);

// Direct access to the output buffer for whole lines: write_space returns
// room for n bytes (n at most write_space_max), write_commit stores the first
// n of them. The bytes are stored as they are, without the text rules: the
// caller writes its own line ends.
constexpr size_t write_space_max = 256;
char* write_space(stream* s, size_t n);
void write_commit(stream* s, size_t n);
// Room for many lines at once: like write_space, but *room gets all the free
// room of the buffer, at least min bytes (min at most write_space_max).
char* write_room(stream* s, size_t min, size_t* room);
// The room of an empty output buffer: the most write_room can give.
constexpr size_t write_room_max = stream_buffer_size;

// "path: text for err" and a line end on standard error: the system's text,
// or for a refusal code (error_codes.h) its own text.
void report_error(const char* path, int err);
// The same line on s.
void put_error(stream* s, const char* path, int err);

// Writes a name as data, as the system spells the file it names, with "?"
// for every character that could drive the terminal that shows the message:
// control bytes (0x01-0x1F, 0x7F), bytes 0x80-0x9F outside valid UTF-8, and
// UTF-8 C1 and bidirectional controls, each one "?".
void put_name(stream* s, const char* name);

// True when path names the regular file that s is reading or writing (same
// file through another path or link included).
bool same_file(stream* s, const char* path);
// True when path names the regular file that standard output or standard
// error writes to: a file made there would take the program's messages.
bool messages_go_to(const char* path);
// True when a and b are open on the same regular file, so that what is
// written to one would be read back from the other.
bool same_regular_file(stream* a, stream* b);
// True when s reads from a terminal (a person typing).
bool is_terminal(stream* s);
// From now on a write to a pipe whose reader has gone is a failed write,
// kept in its stream like any other, and no longer ends the program.
void keep_running_on_broken_pipe();

// From now on the first write error on s ends the program at once: "name:
// system text" on standard error and exit_program(status). A writer that
// cannot keep its output should not go on reading and working for nothing.
void exit_on_write_error(stream* s, const char* name, int status);

// Flushes every open stream, closes the files and ends the program with the
// status.
[[noreturn]] void exit_program(int status);
// The same, once standard output has taken what was written to it. A
// failed write (a full disk, a closed descriptor) is reported once,
// "stdout: <system text>", and makes the status 4: whatever else went well,
// a person or a script did not get what the program said. A status 1, which
// says the run stopped early, stays.
[[noreturn]] void exit_checking_stdout(int status);

// For a backend that runs programs one after another in the same memory
// (the web module): forgets every stream, open or not, as a program starting
// afresh finds them. What the last run left in its buffers is dropped.
void forget_streams();
