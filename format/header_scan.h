// Reading the header line of a section: "begin", an octal mode that is read
// and discarded, and the name of the file to create, the way a formatted scan
// with the pattern "begin %*o %s" reads them, with two exceptions that keep
// a header from hiding what it does: a zero byte is part of the name, not its
// end, and a line that does not end in a line feed (cut by the end of the
// input or a Ctrl-Z) is no header.
#pragma once

#include <cstddef>

enum header_scan_result {
  header_none,           // not a header: no mode, no name after it, or no line end
  header_ok,             // dest holds the name
  header_name_too_long,  // dest holds as much of the name as fits
  header_name_with_zero, // dest holds the name, every zero byte in it as "?"
};

// line holds len bytes as read (ending in its line feed when the line has
// one); whole tells whether they are the entire line. The caller has checked
// that the line starts with "begin ".
header_scan_result scan_header(const char* line, size_t len, bool whole, char* dest,
                               size_t dest_cap);
