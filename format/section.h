// Fixed pieces of an encoded section.
#pragma once

#include <cstddef>

// Bytes carried by a full data line: count character "M".
constexpr size_t line_bytes = 45;
// Every line of a section ends in CR LF, whatever the platform.
constexpr char section_line_end[] = "\r\n";
// The mode written on the header line.
constexpr unsigned header_mode = 0755;
// What a header line starts with, and the whole trailer line as read.
constexpr char header_start[] = "begin ";
constexpr char trailer_line[] = "end\n";
