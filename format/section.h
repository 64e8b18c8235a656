// Fixed pieces of an encoded section.
#pragma once

#include <cstddef>

// Bytes carried by a full data line: count character "M".
constexpr size_t line_bytes = 45;
// Every line of a section ends in CR LF, whatever the platform.
constexpr char section_line_end[] = "\r\n";
// What a header line starts with, and the whole trailer line as read.
constexpr char header_start[] = "begin ";
constexpr char trailer_line[] = "end\n";
// The trailer as written, before its line end.
constexpr char trailer_word[] = "end";

// A data line that is exactly "end" ends the data as the zero-count line
// would, and is the trailer: no encoder writes "e" as a count character, and
// when the zero-count line is lost in transit the "end" line and the mail
// after it are not appended to the file as garbage.

// True when the line as read (carriage returns dropped, line feed kept) is
// exactly the trailer.
inline bool is_trailer_line(const char* line, size_t len) {
  return len == sizeof trailer_line - 1 &&
         __builtin_memcmp(line, trailer_line, sizeof trailer_line - 1) == 0;
}

// The characters of text (which starts at a line start) before its first
// line that is exactly the trailer; len when it has none. Encoded data holds
// no lower-case letters, so the search for "e" rarely stops.
inline size_t before_trailer_line(const char* text, size_t len) {
  for (size_t at = 0; at < len;) {
    const void* e = __builtin_memchr(text + at, trailer_line[0], len - at);
    if (!e) break;
    size_t k = size_t(static_cast<const char*>(e) - text);
    size_t rest = len - k < sizeof trailer_line - 1 ? len - k : sizeof trailer_line - 1;
    if ((k == 0 || text[k - 1] == '\n') && is_trailer_line(text + k, rest)) return k;
    at = k + 1;
  }
  return len;
}
