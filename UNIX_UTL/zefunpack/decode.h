// The data lines of a section.
#pragma once

struct stream;

// Writes the bytes of the data lines of in to out, up to the zero-count line
// or the end of the input ("Short file").
void decode(stream* in, stream* out);
