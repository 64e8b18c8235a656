// The data lines of a section.
#pragma once

struct stream;

// Writes the bytes of the data lines of in to out, up to the zero-count line,
// a line that is exactly "end", or the end of the input ("Short file").
// Returns true when an "end" line ended the data: it was the trailer too.
bool decode(stream* in, stream* out);
