// Reading the header line of a section: "begin", an octal mode that is read
// and discarded, and the name of the file to create, the way a formatted scan
// with the pattern "begin %*o %s" reads them.
#pragma once

#include <cstddef>

enum header_scan_result {
  header_none,          // not a header: no mode, or no name after it
  header_ok,            // dest holds the name
  header_name_too_long, // dest holds as much of the name as fits
};

// line holds len bytes as read (normally ending in its line feed); whole
// tells whether they are the entire line. The caller has checked that the
// line starts with "begin ".
header_scan_result scan_header(const char* line, size_t len, bool whole, char* dest,
                               size_t dest_cap);
