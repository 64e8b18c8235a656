// Decoding one input: find the first section, create the file its header
// names, write the decoded bytes, check the trailer.
#pragma once

struct stream;

// Reports every problem itself. Returns false only when writing the decoded
// file failed, which the caller turns into the exit status.
bool unpack_input(stream* in);
