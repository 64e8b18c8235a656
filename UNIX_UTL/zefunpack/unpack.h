// Decoding one input: find the first section, create the file its header
// names, write the decoded bytes, check the trailer.
#pragma once

struct stream;

// Reports every problem itself. Returns false when the decoded file was not
// made (its name refused or too long, the input itself, creating it failed)
// or writing it failed, which the caller turns into the exit status.
bool unpack_input(stream* in);
