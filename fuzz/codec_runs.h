// Whole runs of the codec for the fuzz targets: a section written, and text
// decoded in one call or in pieces whose sizes the fuzzer chooses.
#pragma once

#include <string>

struct decode_run {
  int result = 0;
  std::string name; // the header's name, when one was found
  std::string data; // the bytes delivered
};

// zef_encode_all under name, mode 0755.
std::string encode_whole(const std::string& data, const char* name);
// The encoder fed in pieces of the sizes in turn (each byte of sizes is one
// piece of 0 to 255 bytes, never 0 twice in a row; none: one piece), ended
// by zef_encode_end.
std::string encode_in_pieces(const std::string& data, const char* name, const std::string& sizes);

// zef_decode_all with a name buffer of name_size bytes.
decode_run decode_whole(const std::string& text, size_t name_size);
// zef_decode and zef_decode_end with pieces of text and of room whose sizes
// come in turn from sizes (text: 1 to 256 characters; room: 0 to 255 bytes,
// never 0 twice in a row); checks the calls keep their contract on the way.
decode_run decode_in_pieces(const std::string& text, size_t name_size, const std::string& sizes);
