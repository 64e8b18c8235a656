// Whole data lines at a time. The scalar kernels are the reference that every
// faster kernel must match byte for byte. encode_lines, decode_lines,
// decode_full_lines and drop_carriage_returns use the fastest set of kernels
// the processor can run, chosen once, on first use.
#pragma once

#include <cstddef>

#include "section.h"
#include "sixbit.h"

// A full data line as written: the count character, 60 data characters, CR LF.
constexpr size_t full_line_chars = 1 + line_bytes / 3 * 4 + 2;
// The count character of a full data line.
constexpr char full_line_count = sixbit_to_char(line_bytes);
// The most characters decode_line reads from a line: the count character and
// the groups of the highest count a character can say.
constexpr size_t decode_line_reach = 1 + (63 + 2) / 3 * 4;

// Writes one data line for the n bytes at src (n at most 63): the count
// character, a group of four characters per three bytes (zero filler for a
// final partial group), CR LF. Reads exactly n bytes. Returns the characters
// written, 1 + ceil(n / 3) * 4 + 2.
size_t encode_line(const unsigned char* src, size_t n, char* dst);

// How far ahead of their stores the wide kernels ask for the cache lines
// they will write. Writing whole lines of text or bytes faster than the
// cache brings lines in from the next level, they wait on it otherwise; the
// hint costs nothing where the lines are there already, and never faults.
constexpr size_t store_ahead = 512;

// Writes one full data line per block of 45 bytes: blocks * 45 bytes are read
// from src and blocks * full_line_chars characters written to dst, no more.
using encode_lines_fn = void(const unsigned char* src, size_t blocks, char* dst);
encode_lines_fn encode_lines_scalar;
encode_lines_fn encode_lines; // the kernel chosen for this processor

// Decodes one data line as read: line holds its len characters without the
// line feed. The count character says how many bytes n the line carries; its
// groups stand at positions 1 to ceil(n / 3) * 4, and every one of those
// positions that the line does not reach reads as a blank (zero), so lines
// whose trailing blanks were stripped decode as if they were still there.
// Characters past the groups are never read. Writes n bytes, returns n.
size_t decode_line(const char* line, size_t len, unsigned char* out);

// Decodes the whole data lines at the start of text (len characters as read,
// carriage returns already dropped): empty lines are skipped, every other
// line up to and including its line feed is decoded by decode_line. Stops
// before the zero-count line, before a line that has no line feed in text,
// and before a line whose bytes might not fit in the room left at out (room
// must be at least decode_room_min; a kernel may stop when less than that is
// left, as its stores are that wide). Returns the bytes written; *used gets
// the characters of text taken.
constexpr size_t decode_room_min = 64;
using decode_lines_fn = size_t(const char* text, size_t len, unsigned char* out, size_t room,
                               size_t* used);
decode_lines_fn decode_lines_scalar;
decode_lines_fn decode_lines;

// Decodes the run of full data lines at the start of text as it arrived,
// carriage returns not dropped and Ctrl-Z not applied: lines of count "M"
// whose 60 data characters hold no byte 0x00-0x1A (so no line feed, carriage
// return or Ctrl-Z) and that end in LF or CR LF. Such a line decodes to the
// same 45 bytes as it would once carriage returns were dropped, so the
// decoder can take it from the caller's input without copying it. Stops
// before the first other line, and before a line that has fewer than
// 1 + decode_room_min characters of text from its count on or fewer than
// decode_room_min bytes of room left at out (every kernel stops at the same
// line: the wide loads and stores need that much). Returns the bytes
// written; *used gets the characters of text taken.
using decode_full_lines_fn = size_t(const char* text, size_t len, unsigned char* out, size_t room,
                                    size_t* used);
decode_full_lines_fn decode_full_lines_scalar;
decode_full_lines_fn decode_full_lines;

// Line feed, carriage return and Ctrl-Z, the bytes the reading rules act
// on, are all at most this one (Ctrl-Z): a full line whose data characters
// are all above it reads the same before and after those rules.
constexpr unsigned char text_control_max = 0x1A;

// The characters of the line at p as decode_full_lines takes it with its
// line end, full_line_chars - 1 (LF) or full_line_chars (CR LF), or 0 when
// its count is not "M" or no line end follows its 60 data characters. Reads
// up to full_line_chars characters at p; its data characters are not
// looked at.
inline size_t full_line_length(const char* p) {
  constexpr size_t end = full_line_chars - 2; // where the line end starts
  if (p[0] != full_line_count) return 0;
  if (p[end] == '\n') return full_line_chars - 1;
  return p[end] == '\r' && p[end + 1] == '\n' ? full_line_chars : 0;
}

// The reading rule for line ends: drops every carriage return from the n
// bytes at b, in place, and returns the bytes kept.
using drop_carriage_returns_fn = size_t(unsigned char* b, size_t n);
drop_carriage_returns_fn drop_carriage_returns_scalar;
drop_carriage_returns_fn drop_carriage_returns;

// A set of kernels for one instruction set; lines_dispatch.cpp lists the ones
// built into the program, with a test of whether this processor can run them.
struct line_kernels {
  const char* name;
  bool (*usable)();
  bool (*taken)(); // whether the automatic choice takes it where it runs
  encode_lines_fn* encode;
  decode_lines_fn* decode;
  drop_carriage_returns_fn* drop_crs;
  decode_full_lines_fn* decode_full; // null in a small build, which never takes this path
};

// Every set built in, scalar first, then in rising order of preference (the
// last one the processor can run and that is taken on it is chosen); *count
// gets their number.
const line_kernels* all_line_kernels(size_t* count);
// The set that encode_lines, decode_lines, drop_carriage_returns and
// decode_full_lines use: the one zef_force_kernels took, or else
// choose_line_kernels(nullptr), chosen on first use.
const line_kernels* chosen_line_kernels();
// The set named forced (null: none named) when the processor runs it,
// otherwise the last set built in that the processor runs and takes.
const line_kernels* choose_line_kernels(const char* forced);
