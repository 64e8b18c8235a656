// The streaming decoder: finds the first section in text fed in chunks of any
// size, decodes its data lines into the caller's room and says how the
// section ended. Runs of full data lines that the reading rules leave as
// they are (no carriage return but the one before the line feed, no Ctrl-Z)
// are decoded straight from the caller's input. Everything else is copied
// into the decoder's text buffer a piece at a time, with Ctrl-Z and carriage
// returns applied there, so that whole lines go through the line kernels
// many at a time; a line that straddles two pieces waits at the front of the
// buffer for the rest of it. A small build takes every line through the
// buffer.
#include <cstddef>

#include "lines.h"
#include "section.h"
#include "sixbit.h"
#include "zef.h"

static_assert(ZEF_DECODER_LINE > decode_line_reach && sizeof(zef_decoder{}.zef_out) >= 63);
static_assert(ZEF_DECODER_TEXT >= 2 * ZEF_DECODER_LINE);

#ifdef ZEF_SMALL
constexpr bool zef_lines_one_at_a_time = true;
#else
constexpr bool zef_lines_one_at_a_time = false;
#endif

namespace {

enum phase : int { searching, in_data, after_data, done };

// Where the header scan ("begin %o %s", as a formatted scan reads it)
// stands in the current line. Values below scan_skip count the characters
// of "begin " matched at the start of the line.
enum scan_state : int {
  scan_skip = 6,    // not a header: the rest of the line is skipped
  scan_before_mode, // white space before the mode
  scan_after_sign,  // a sign, which a digit must follow
  scan_mode,        // octal digits
  scan_before_name, // white space before the name
  scan_name,        // the name: characters that are not white space
  scan_named,       // the name is complete; the rest of the line is skipped
};

constexpr size_t prefix_len = sizeof header_start - 1;
static_assert(prefix_len == scan_skip);

// Where decoded bytes go: the caller's room.
struct sink {
  unsigned char* dst;
  size_t room;
};

// What one step over the text buffer came to.
enum step_result { step_need_text, step_progress, step_header };

// White space as a formatted scan knows it.
bool is_white(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

size_t min_size(size_t a, size_t b) {
  return a < b ? a : b;
}

void finish(zef_decoder* d, int result) {
  d->zef_result = result;
  d->zef_phase = done;
}

// Hands held decoded bytes to the sink; true when none are left.
bool deliver(zef_decoder* d, sink& o) {
  size_t k = min_size(d->zef_out_len - d->zef_out_pos, o.room);
  if (k) {
    __builtin_memcpy(o.dst, d->zef_out + d->zef_out_pos, k);
    d->zef_out_pos += k;
    o.dst += k;
    o.room -= k;
  }
  return d->zef_out_pos == d->zef_out_len;
}

// How much of the k characters of input at from a fill takes in the data:
// up to the line feed that completes a line held, or else, when more input
// follows these k characters, up to the last line feed among them, so that
// the text held is used up at a line start and the lines after it can be
// taken in place.
size_t data_piece(const unsigned char* from, size_t k, bool line_held, bool more) {
  if (line_held) {
    const void* lf = __builtin_memchr(from, '\n', k);
    return lf ? size_t(static_cast<const unsigned char*>(lf) - from) + 1 : k;
  }
  if (more)
    for (size_t at = k; at > 0; --at)
      if (from[at - 1] == '\n') return at;
  return k;
}

// Moves what is left of the text to the front and appends the next piece of
// input, applying the text rules to it: a Ctrl-Z ends the input, every
// carriage return is dropped.
void fill(zef_decoder* d, const unsigned char* in, size_t len, size_t* used) {
  size_t keep = d->zef_text_len - d->zef_text_pos;
  if (keep && d->zef_text_pos) __builtin_memmove(d->zef_text, d->zef_text + d->zef_text_pos, keep);
  d->zef_text_pos = 0;
  size_t k = min_size(ZEF_DECODER_TEXT - keep, len - *used);
  if (zef_lines_one_at_a_time) {
    // One pass over the input: a search for the Ctrl-Z, then the runs
    // between carriage returns, each found by a search and moved in one
    // block copy (on DOS the processor's string instructions, several times
    // faster than a byte at a time).
    const unsigned char* from = in + *used;
    const void* z = __builtin_memchr(from, 0x1A, k);
    if (z) k = size_t(static_cast<const unsigned char*>(z) - from), d->zef_ended = 1;
    *used += k + (z != nullptr); // the Ctrl-Z is taken, what follows it is not
    char* to = d->zef_text + keep;
    while (k) {
      const void* cr = __builtin_memchr(from, '\r', k);
      size_t run = cr ? size_t(static_cast<const unsigned char*>(cr) - from) : k;
      __builtin_memcpy(to, from, run);
      to += run;
      run += cr != nullptr;
      from += run;
      k -= run;
    }
    d->zef_text_len = size_t(to - d->zef_text);
    return;
  }
  if (d->zef_phase == in_data) k = data_piece(in + *used, k, keep != 0, k < len - *used);
  unsigned char* piece = reinterpret_cast<unsigned char*>(d->zef_text) + keep;
  __builtin_memcpy(piece, in + *used, k);
  *used += k;
  if (const void* z = __builtin_memchr(piece, 0x1A, k)) {
    size_t after = k - size_t(static_cast<const unsigned char*>(z) - piece);
    k -= after;
    *used -= after - 1; // the Ctrl-Z is taken, what follows it is not
    d->zef_ended = 1;
  }
  d->zef_text_len = keep + drop_carriage_returns(piece, k);
}

// --- The header search.

void name_char(zef_decoder* d, char c) {
  // A zero byte is kept as "?", the way messages show it.
  if (d->zef_name_len + 1 < d->zef_name_size) d->zef_name[d->zef_name_len] = c ? c : '?';
  if (!c) d->zef_name_zero = 1;
  ++d->zef_name_len;
}

// The header line has ended with its line feed: the search is over, with a
// header or with a name that cannot be used.
step_result header_complete(zef_decoder* d) {
  if (d->zef_name_len >= d->zef_name_size) {
    if (d->zef_name_size) d->zef_name[d->zef_name_size - 1] = '\0';
    finish(d, ZEF_NAME_TOO_LONG);
    return step_progress;
  }
  d->zef_name[d->zef_name_len] = '\0';
  if (d->zef_name_zero) {
    finish(d, ZEF_NAME_WITH_ZERO);
    return step_progress;
  }
  d->zef_phase = in_data;
  return step_header;
}

// One character of a line that may be a header, other than its line feed.
void scan_char(zef_decoder* d, char c) {
  int& s = d->zef_scan;
  switch (s) {
  case scan_before_mode:
    if (c == '+' || c == '-')
      s = scan_after_sign;
    else if (c >= '0' && c <= '7')
      s = scan_mode, d->zef_mode = unsigned(c - '0');
    else if (!is_white(c))
      s = scan_skip;
    break;
  case scan_after_sign:
    if (c >= '0' && c <= '7')
      s = scan_mode, d->zef_mode = unsigned(c - '0');
    else
      s = scan_skip;
    break;
  case scan_mode:
    if (c >= '0' && c <= '7') {
      d->zef_mode = d->zef_mode * 8 + unsigned(c - '0');
      break;
    }
    s = scan_before_name;
    [[fallthrough]];
  case scan_before_name:
    if (!is_white(c)) {
      s = scan_name;
      d->zef_name_len = 0;
      d->zef_name_zero = 0;
      name_char(d, c);
    }
    break;
  case scan_name:
    if (is_white(c))
      s = scan_named;
    else
      name_char(d, c);
    break;
  case scan_named:
    break;
  default: // a character of "begin "
    if (c != header_start[s])
      s = scan_skip;
    else if (++s == prefix_len)
      s = scan_before_mode;
  }
}

step_result search_step(zef_decoder* d) {
  const char* text = d->zef_text;
  size_t& pos = d->zef_text_pos;
  while (pos < d->zef_text_len) {
    if (d->zef_scan == scan_skip || d->zef_scan == scan_named) {
      const void* lf = __builtin_memchr(text + pos, '\n', d->zef_text_len - pos);
      if (!lf) {
        pos = d->zef_text_len;
        break;
      }
      pos = size_t(static_cast<const char*>(lf) - text) + 1;
      if (d->zef_scan == scan_named) return header_complete(d);
      d->zef_scan = 0;
      continue;
    }
    char c = text[pos++];
    if (c != '\n') {
      scan_char(d, c);
      continue;
    }
    if (d->zef_scan == scan_name) return header_complete(d);
    d->zef_scan = 0;
  }
  return step_need_text;
}

// --- The data lines.

// One data line: its len characters p, without the line feed; lf tells
// whether it had one (only the input's last line has none).
void data_line(zef_decoder* d, const char* p, size_t len, bool lf, sink& o) {
  if (len == 0) return; // an empty line between data lines
  if (len == sizeof trailer_word - 1 && __builtin_memcmp(p, trailer_word, len) == 0) {
    // A lone "end" ends the data and is the trailer; without its line feed
    // the trailer is incomplete.
    finish(d, lf ? ZEF_COMPLETE : ZEF_NO_END);
    return;
  }
  size_t n = char_to_sixbit(p[0]);
  if (n == 0) { // the zero-count line: the trailer must follow
    if (lf)
      d->zef_phase = after_data, d->zef_scan = 0;
    else
      finish(d, ZEF_NO_END);
    return;
  }
  // Straight into the room when it takes the line; a small build always
  // goes through the held bytes, for one call of decode_line.
  if (o.room >= n && !zef_lines_one_at_a_time) {
    decode_line(p, len, o.dst);
    o.dst += n;
    o.room -= n;
  } else {
    decode_line(p, len, d->zef_out);
    d->zef_out_pos = 0;
    d->zef_out_len = n;
  }
  if (!lf) finish(d, ZEF_SHORT); // the input ended after this line
}

step_result data_step(zef_decoder* d, sink& o) {
  const char* text = d->zef_text;
  size_t& pos = d->zef_text_pos;
  size_t len = d->zef_text_len;
  if (d->zef_line_cut) { // the rest of a long line is skipped
    const void* lf = __builtin_memchr(text + pos, '\n', len - pos);
    if (!lf) {
      pos = len;
      return step_need_text;
    }
    pos = size_t(static_cast<const char*>(lf) - text) + 1;
    d->zef_line_cut = 0;
    data_line(d, d->zef_line, d->zef_line_len, true, o);
    return step_progress;
  }
  // Many lines at once through the line kernels; a build for a small system
  // takes them one at a time below, which gives the same bytes.
  if (!zef_lines_one_at_a_time && o.room >= decode_room_min) {
    size_t used = 0;
    size_t made =
        decode_lines(text + pos, before_trailer_line(text + pos, len - pos), o.dst, o.room, &used);
    pos += used;
    o.dst += made;
    o.room -= made;
  }
  if (pos == len) return step_need_text;
  const void* lf = __builtin_memchr(text + pos, '\n', len - pos);
  if (!lf) {
    // A line longer than any data line needs: its first characters are
    // kept, the rest is skipped as it arrives.
    if (len - pos > ZEF_DECODER_LINE) {
      __builtin_memcpy(d->zef_line, text + pos, ZEF_DECODER_LINE);
      d->zef_line_len = ZEF_DECODER_LINE;
      d->zef_line_cut = 1;
      pos = len;
    }
    return step_need_text;
  }
  size_t line_len = size_t(static_cast<const char*>(lf) - (text + pos));
  data_line(d, text + pos, line_len, true, o);
  pos += line_len + 1;
  return step_progress;
}

// Full lines straight from the caller's input, when the text held is used
// up at a line start: they decode as they would through the buffer.
void take_full_lines(zef_decoder* d, const unsigned char* in, size_t len, size_t* used, sink& o) {
  if (zef_lines_one_at_a_time || d->zef_phase != in_data || d->zef_line_cut ||
      d->zef_text_pos != d->zef_text_len)
    return;
  size_t taken = 0;
  size_t made = decode_full_lines(reinterpret_cast<const char*>(in + *used), len - *used, o.dst,
                                  o.room, &taken);
  *used += taken;
  o.dst += made;
  o.room -= made;
}

// After the zero-count line, the very next line must be the trailer.
step_result trailer_step(zef_decoder* d) {
  size_t& pos = d->zef_text_pos;
  while (pos < d->zef_text_len) {
    char c = d->zef_text[pos++];
    if (c != trailer_line[d->zef_scan]) {
      // The line is not the trailer and may be the next section's header:
      // a negative count of the trailer's characters it matched tells
      // zef_decoder_unused to give them back.
      d->zef_scan = -1 - d->zef_scan;
      finish(d, ZEF_NO_END);
      return step_progress;
    }
    if (++d->zef_scan == sizeof trailer_line - 1) {
      finish(d, ZEF_COMPLETE);
      return step_progress;
    }
  }
  return step_need_text;
}

// The input has ended (or a Ctrl-Z ended it) and the text is used up.
step_result input_ended(zef_decoder* d, sink& o) {
  switch (d->zef_phase) {
  case searching: // a header line cut by the end is none
    if (d->zef_name_size) d->zef_name[0] = '\0';
    finish(d, ZEF_NO_BEGIN);
    return step_progress;
  case in_data:
    if (d->zef_line_cut) {
      d->zef_line_cut = 0;
      data_line(d, d->zef_line, d->zef_line_len, false, o);
    } else if (d->zef_text_pos < d->zef_text_len) {
      size_t pos = d->zef_text_pos;
      d->zef_text_pos = d->zef_text_len;
      data_line(d, d->zef_text + pos, d->zef_text_len - pos, false, o);
    } else {
      finish(d, ZEF_SHORT);
    }
    return step_progress;
  default:
    finish(d, ZEF_NO_END);
    return step_progress;
  }
}

int run(zef_decoder* d, const void* in, size_t len, size_t* used, sink& o, bool at_end) {
  const unsigned char* bytes = static_cast<const unsigned char*>(in);
  for (;;) {
    if (!deliver(d, o)) return ZEF_OUTPUT_FULL;
    if (d->zef_phase == done) return d->zef_result;
    step_result r = step_need_text;
    if (d->zef_phase == searching)
      r = search_step(d);
    else if (d->zef_phase == in_data)
      r = data_step(d, o);
    else
      r = trailer_step(d);
    if (r == step_need_text) {
      if (!d->zef_ended && *used < len) {
        take_full_lines(d, bytes, len, used, o);
        if (*used < len) fill(d, bytes, len, used);
        continue;
      }
      if (!d->zef_ended && !at_end) return ZEF_NEED_INPUT;
      r = input_ended(d, o);
    }
    if (r == step_header) return ZEF_HEADER;
  }
}

} // namespace

extern "C" {

// A caller built with other sizes than the library has a zef_decoder of
// another size: the library would run past the end of a smaller one. Such a
// state is refused, and made final when its fixed fields (those before the
// buffers, laid out alike whatever the sizes) are there to hold the refusal,
// so that a caller that ignores the result gets it again from zef_decode.
int zef_decoder_init_sized(zef_decoder* d, char* name, size_t name_size, size_t state_size) {
  if (!d) return ZEF_STATE_MISMATCH;
  if (state_size != sizeof *d) {
    if (state_size >= __builtin_offsetof(zef_decoder, zef_line)) {
      __builtin_memset(d, 0, __builtin_offsetof(zef_decoder, zef_line));
      finish(d, ZEF_STATE_MISMATCH);
    }
    return ZEF_STATE_MISMATCH;
  }
  __builtin_memset(d, 0, sizeof *d);
  d->zef_name = name;
  // No name longer than any encoder writes is read, whatever the buffer.
  d->zef_name_size = name_size < ZEF_NAME_MAX + 1 ? name_size : ZEF_NAME_MAX + 1;
  d->zef_phase = searching;
  if (name_size) name[0] = '\0';
  return ZEF_NEED_INPUT;
}

// The name programs built against the first release's header call, without
// a size: they were built with the library's own sizes.
#undef zef_decoder_init
int zef_decoder_init(zef_decoder* d, char* name, size_t name_size);
int zef_decoder_init(zef_decoder* d, char* name, size_t name_size) {
  return zef_decoder_init_sized(d, name, name_size, sizeof *d);
}

int zef_decode(zef_decoder* d, const void* in, size_t len, size_t* in_used, void* out, size_t cap,
               size_t* out_len) {
  sink o{static_cast<unsigned char*>(out), cap};
  size_t used = 0;
  int r = run(d, in, len, &used, o, false);
  *in_used = used;
  *out_len = cap - o.room;
  return r;
}

int zef_decode_end(zef_decoder* d, void* out, size_t cap, size_t* out_len) {
  sink o{static_cast<unsigned char*>(out), cap};
  size_t used = 0;
  int r = run(d, nullptr, 0, &used, o, true);
  *out_len = cap - o.room;
  return r;
}

unsigned long zef_decoder_mode(const zef_decoder* d) {
  return d->zef_mode;
}

int zef_decoder_ended(const zef_decoder* d) {
  return d->zef_ended;
}

size_t zef_decoder_unused(const zef_decoder* d, char* out, size_t cap) {
  if (d->zef_phase != done || d->zef_result == ZEF_STATE_MISMATCH) return 0;
  // Where the line after the zero-count line was not the trailer, its
  // first characters were compared and taken: the trailer's matched ones
  // and the one that differed, still the last taken in the text.
  char head[sizeof trailer_line];
  size_t n = 0;
  if (d->zef_scan < 0) {
    for (int k = 0; k < -1 - d->zef_scan; ++k)
      head[n++] = trailer_line[k];
    head[n++] = d->zef_text[d->zef_text_pos - 1];
  }
  size_t held = d->zef_text_len - d->zef_text_pos;
  if (n + held > cap) return n + held;
  __builtin_memcpy(out, head, n);
  __builtin_memcpy(out + n, d->zef_text + d->zef_text_pos, held);
  return n + held;
}

int zef_decode_all(const void* in, size_t len, char* name, size_t name_size, void* out, size_t cap,
                   size_t* out_len) {
  zef_decoder d;
  zef_decoder_init_sized(&d, name, name_size, sizeof d);
  const unsigned char* text = static_cast<const unsigned char*>(in);
  unsigned char* bytes = static_cast<unsigned char*>(out);
  size_t taken = 0, made = 0;
  int r = ZEF_HEADER;
  while (r == ZEF_HEADER) {
    size_t used = 0, got = 0;
    r = zef_decode(&d, text + taken, len - taken, &used, bytes + made, cap - made, &got);
    taken += used;
    made += got;
  }
  while (r == ZEF_NEED_INPUT || r == ZEF_HEADER) {
    size_t got = 0;
    r = zef_decode_end(&d, bytes + made, cap - made, &got);
    made += got;
  }
  *out_len = made;
  return r;
}

} // extern "C"
