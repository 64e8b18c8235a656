// The steps of writing one section into a stream, in the order zefpack takes
// them: the web module's sessions, which are fed a piece at a time, take
// them too. Inlined where they are taken (the DOS programs count their
// bytes).
#pragma once

#include <cstddef>

#include "stream.h"
#include "zef.h"

// Why name may not stand on the header line of a section this program
// writes: the library's rule for every encoder (a reason of
// zef_check_name(name, ZEF_RULES_ENCODE)), and ZEF_NAME_LONG too when the
// header line would not fit the output buffer whole. 0 when it may.
[[gnu::always_inline]] static inline int remote_name_refusal(const char* name, unsigned mode) {
  int why = zef_check_name(name, ZEF_RULES_ENCODE);
  if (!why && zef_encode_header(name, mode, nullptr, 0) > write_room_max) why = ZEF_NAME_LONG;
  return why;
}

// The header line, written whole into the output buffer, which is empty
// when it starts (the name's header line fits write_room_max: the caller
// checked it).
[[gnu::always_inline]] static inline void put_header(stream* out, const char* name, unsigned mode) {
  size_t room = 0;
  char* dst = write_room(out, write_space_max, &room);
  write_commit(out, zef_encode_header(name, mode, dst, room));
}

// Encodes as many of the n bytes at src as whole lines of the output
// buffer's room take, straight into it: the complete data lines they finish
// go out, a last partial line waits in the encoder. Returns the bytes taken
// (some, when n is not 0).
[[gnu::always_inline]] static inline size_t put_data(zef_encoder* e, const unsigned char* src,
                                                     size_t n, stream* out) {
  size_t room = 0;
  char* dst = write_room(out, 2 * ZEF_LINE_CHARS, &room);
  // Whole lines that fit the room, one line's room kept for the bytes the
  // encoder may hold from before.
  size_t most = (room / ZEF_LINE_CHARS - 1) * ZEF_LINE_BYTES;
  size_t k = n < most ? n : most;
  write_commit(out, zef_encode(e, src, k, dst));
  return k;
}

// Ends the section: the bytes held as a last data line, the zero-count line
// and the trailer; or, when reading failed (cut), only the bytes held, so
// that the section stays visibly incomplete.
[[gnu::always_inline]] static inline void put_end(zef_encoder* e, stream* out, bool cut) {
  char* tail = write_space(out, ZEF_ENCODE_END_MAX);
  write_commit(out, cut ? zef_encode_flush(e, tail) : zef_encode_end(e, tail));
}
