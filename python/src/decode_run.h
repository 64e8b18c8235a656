// Running the library's streaming decoder over one piece of text into a
// growing bytes object, for the one-shot calls and the Decoder alike.
#pragma once

#include "binding.h"

struct output {
  PyObject* bytes; // NULL until the first room is made
  size_t len, cap;
  size_t limit; // most bytes to make; 0 for no limit
};

struct decode_run {
  zef_decoder* d;
  const unsigned char* in;
  size_t len, pos;
  bool end;    // the input ends after these characters
  bool header; // a header line was found on the way
};

// Runs the decoder over the text to the next ZEF_NEED_INPUT (with end, to the
// final result) or until out holds its limit (ZEF_OUTPUT_FULL). Returns the
// last result other than ZEF_HEADER, or -1 with an exception set.
int run_decoder(decode_run* run, output* out);

// The text the decoder took but did not use once it ended, followed, with
// rest, by the characters of run's input it did not take: where a search
// for the next section goes on. Nothing after a Ctrl-Z, which ends the text.
// A new bytes object, or NULL with an exception set.
PyObject* text_after_section(const decode_run* run, bool rest);
