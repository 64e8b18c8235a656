// The steps of decoding one input, each saying what it found as the
// programs say it: unpack_input takes them in order, and the web module's
// streams, which feed the decoder a piece at a time, take them too.
// Inlined where they are taken: a program that takes each once pays no
// calls for them (the DOS programs count their bytes).
#pragma once

#include "stream.h"
#include "unpack.h"
#include "zef.h"

static void say_error(const char* text) {
  put_str(std_err(), text);
}

// The report on s of a header name too long for dest, which holds what the
// decoder kept of it: "..." after it says that the name was cut.
[[gnu::always_inline]] static inline void put_cut_name_error(stream* s, const char* dest) {
  put_name(s, dest);
  put_error(s, "...", error_name_too_long());
}

// The search for a header ended with r, and dest holds what the decoder
// read of the name: says why no file is made when r is a final result of
// the decoder, nothing for ZEF_HEADER or a caller's own code. True when
// the input held no section.
[[gnu::always_inline]] static inline bool say_no_header(int r, const char* dest) {
  if (r == ZEF_NO_BEGIN) say_error("No begin line\n");
  if (r == ZEF_NAME_TOO_LONG) put_cut_name_error(std_err(), dest);
  if (r == ZEF_NAME_WITH_ZERO) report_error(dest, refuse_control_chars);
  return r == ZEF_NO_BEGIN;
}

// Why no file may be made at the header name dest of a section read from
// in: 0, or the code that report_error takes.
[[gnu::always_inline]] static inline int header_refusal(stream* in, const char* dest) {
  // The name is the sender's: nothing is created where it may not lead, as
  // this system reads it.
  if (int reason = zef_check_name(dest, system_name_rules.header_names))
    return refuse_name_for(reason);
  // The decoded bytes would mix with the program's own messages.
  if (messages_go_to(dest)) return refuse_messages_file;
  // A section that names its own input would replace the file it is read
  // from.
  if (same_file(in, dest)) return refuse_same_file;
  return 0;
}

// Creates the file for the header name dest of a section read from in,
// beside its name, once the name is checked; null after saying why not.
[[gnu::always_inline]] static inline stream* create_for_header(stream* in, const char* dest) {
  int err = header_refusal(in, dest);
  // Written beside the name and put in its place when the section ends, so
  // that a failure or an interruption leaves the file there as it was.
  stream* out = err ? nullptr : create_beside(dest, stream_raw);
  if (!out) report_error(dest, err ? err : last_error());
  return out;
}

// Says how a section's data ended (r: its final result): nothing when it
// is complete.
[[gnu::always_inline]] static inline void say_section_end(int r) {
  if (r == ZEF_SHORT) put_str(message_stream(), "Short file\n");
  if (r == ZEF_SHORT || r == ZEF_NO_END) say_error("No end line\n");
}

// Says how a section's data ended and closes its file; false after saying
// why the file was not written.
[[gnu::always_inline]] static inline bool finish_section(int r, stream* out, const char* dest) {
  say_section_end(r);
  if (int err = close_stream(out)) {
    report_error(dest, err);
    return false;
  }
  return true;
}
