// Buffered byte streams: the only way program code reaches files, standard
// input, standard output and standard error. The same interface is built on
// POSIX calls and on MS-DOS int 21h; the buffering and the text rules live in
// platform/stream.cpp and are shared by both.
#pragma once

#include <cstddef>

struct stream;

enum stream_mode : unsigned char {
  // Bytes pass unchanged.
  stream_raw,
  // The text rules of an encoded section, the same on every platform:
  // written LF becomes CR LF; on reading every CR is dropped and a Ctrl-Z
  // byte ends the input.
  stream_text,
  // Messages for a person: the platform's own line ends (raw on POSIX,
  // text on DOS), flushed at the end of every write that holds a line feed.
  stream_console,
};

// Standard streams. The mode is fixed by the first call for each.
stream* std_in(stream_mode mode);
stream* std_out(stream_mode mode);
stream* std_err();

// Opening fails with a null result; last_error() then holds the reason.
stream* open_read(const char* path, stream_mode mode);
// Creates or truncates a file for the decoder: where the system can tell that
// the name opens a device, the handle is closed unwritten and the call fails
// with refuse_device.
stream* create_write(const char* path, stream_mode mode);
// Creates or truncates whatever the user named as his own output, a device
// such as a printer included.
stream* create_write_any(const char* path, stream_mode mode);
int last_error();

// Flushes, closes and frees the stream. Returns the first error the stream
// met (reading, writing or closing), 0 if none.
int close_stream(stream* s);

// Reads up to n bytes; fewer only at the end of the input or after an error.
size_t read_bytes(stream* s, void* dst, size_t n);

// Reads the next line, up to and including its line feed (a last line may
// have none). At most cap bytes of it are copied to dst; the rest of the line
// is skipped, never handed out as a line of its own. Returns the number of
// bytes copied, 0 at the end of the input; *whole (if given) tells whether the
// copy holds the entire line.
size_t read_line(stream* s, char* dst, size_t cap, bool* whole);

// Reading without a copy: read_view returns the buffered bytes not yet read,
// refilling the buffer first when it is empty, and their count in *n (0 at the
// end of the input). read_skip(s, k) marks the first k of them (k at most *n)
// as read. Text rules apply as for the other reading calls.
const unsigned char* read_view(stream* s, size_t* n);
void read_skip(stream* s, size_t k);

// The error that ended reading, 0 if the input simply ended.
int read_error(stream* s);

// Writing. Errors are kept in the stream and returned by close_stream and
// flush_stream.
void write_bytes(stream* s, const void* src, size_t n);
void put_str(stream* s, const char* text);
void put_octal(stream* s, unsigned value);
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

// Reasons of the programs' own for not making a file. Negative, so that they
// never meet a system error code; report_error gives them their own texts.
constexpr int refuse_outside_dir = -1;
constexpr int refuse_control_chars = -2;
constexpr int refuse_not_regular = -3;
constexpr int refuse_device = -4;
constexpr int refuse_wildcards = -5;

// "path: system text for err" (or the text of a refusal code) and a line end
// on standard error.
void report_error(const char* path, int err);

// System error codes for conditions the programs find themselves, so that
// their reports carry the system's own text.
int error_no_such_file();
int error_is_directory();
int error_name_too_long();

// True when path names the file that s is reading or writing (same file
// through another path or link included).
bool same_file(stream* s, const char* path);

// Flushes every open stream and ends the program with the status.
[[noreturn]] void exit_program(int status);
