// Encoding and decoding fed by the JavaScript side a piece at a time, for
// streams and for the page's worker, which cannot hand the programs a whole
// input to pull from. The same codec calls, header checks and messages as
// zefpack and zefunpack: the section bytes go to standard output, a decoded
// file to a file the host creates, and messages to standard error (and
// "Short file" to standard output) as the programs write them.
//
// The JavaScript side writes each piece of input into web_input and passes
// its length. A module instance serves one session at a time: a stream keeps
// its own, a whole decode of every section borrows one that also runs the
// programs, and web_unpack_begin starts afresh on it.
#include <cstddef>

#include "pack_steps.h"
#include "stream.h"
#include "unpack_steps.h"
#include "zef.h"

namespace {

constexpr size_t input_size = size_t{1} << 20;
alignas(16) unsigned char input[input_size];

// ---- Encoding

char pack_name[ZEF_NAME_MAX + 1];
zef_encoder encoder;
stream* pack_out;

// ---- Decoding

// What web_unpack_feed, web_unpack_end and web_unpack_next report.
enum event : int {
  // Every byte given was taken: the next piece, or web_unpack_end.
  event_need_input = 0,
  // A header was found: web_unpack_name and web_unpack_mode give it,
  // web_unpack_made tells whether its file is written.
  event_header = 1,
  // A section (or a header whose name was refused) is over, and its
  // messages said; web_unpack_made tells whether its file was written.
  event_section_end = 2,
  // Nothing more to find.
  event_done = 3,
};

// What the decoder took but did not use when a section ended, the text
// before it that is read again included; the next search starts there.
constexpr size_t carry_size = 2 * ZEF_DECODER_TEXT + 16;
char carry[carry_size];
size_t carry_len, carry_pos;

zef_decoder decoder;
char dest[path_max];
stream* file;       // the section's file while its data are decoded
bool skipping;      // the data of a section whose file is not made
bool in_section;    // a header was found and its section is not over
bool every_section; // go on after the first section
bool input_ended;   // web_unpack_end was called
bool finished;      // no more sections
bool made;          // the file of the last header was (or is being) written
int sections;       // headers found
size_t input_len, input_pos;
unsigned char skipped[4096]; // room for the data of a refused section

// The text the decoder took but did not use when a section ended: a search
// for the next section goes on with it, before the rest of the carry.
void keep_text_not_used() {
  char unused[ZEF_DECODER_TEXT + 4];
  size_t n = zef_decoder_unused(&decoder, unused, sizeof unused);
  size_t rest = carry_len - carry_pos;
  if (n > sizeof unused || n + rest > carry_size) return; // cannot happen: see carry_size
  __builtin_memmove(carry + n, carry + carry_pos, rest);
  __builtin_memcpy(carry, unused, n);
  carry_len = n + rest;
  carry_pos = 0;
}

void start_search() {
  zef_decoder_init(&decoder, dest, sizeof dest);
  in_section = false;
  skipping = false;
}

// A final result r: the section, or the search, is over.
int section_over(int r) {
  if (!in_section) {
    // No header: said only when no section was found at all.
    if (r == ZEF_NO_BEGIN) {
      if (sections == 0) say_no_header(r, dest);
      finished = true;
      return event_done;
    }
    ++sections;
    made = false;
    say_no_header(r, dest);
  } else if (file) {
    made = finish_section(r, file, dest);
    file = nullptr;
  }
  // A Ctrl-Z ended the text.
  if (!every_section || zef_decoder_ended(&decoder)) {
    finished = true;
  } else {
    keep_text_not_used();
    start_search();
  }
  return event_section_end;
}

int decode_step() {
  for (;;) {
    if (finished) return event_done;
    const unsigned char* text = input + input_pos;
    size_t avail = input_len - input_pos;
    bool from_carry = carry_pos < carry_len;
    if (from_carry) {
      text = reinterpret_cast<const unsigned char*>(carry + carry_pos);
      avail = carry_len - carry_pos;
    }
    unsigned char* dst = nullptr;
    size_t room = 0, used = 0, got = 0;
    if (file) {
      dst = reinterpret_cast<unsigned char*>(write_room(file, write_space_max, &room));
    } else if (skipping) {
      dst = skipped;
      room = sizeof skipped;
    }
    // Without input, the decoder goes on with the text it holds (taken
    // before a header or the end of a section, which stopped it).
    int r;
    if (avail || !input_ended)
      r = zef_decode(&decoder, avail ? text : nullptr, avail, &used, dst, room, &got);
    else
      r = zef_decode_end(&decoder, dst, room, &got);
    (from_carry ? carry_pos : input_pos) += used;
    if (file) write_commit(file, got);
    if (r == ZEF_NEED_INPUT && !avail && !input_ended) return event_need_input;
    if (r == ZEF_NEED_INPUT || r == ZEF_OUTPUT_FULL) continue;
    if (r == ZEF_HEADER) {
      in_section = true;
      ++sections;
      file = create_for_header(std_in(stream_raw), dest);
      made = file != nullptr;
      if (made) return event_header;
      if (!every_section) {
        finished = true;
        return event_section_end;
      }
      // The section is read to its end, so that its data are not searched
      // for headers, and nothing more is said of it.
      skipping = true;
      return event_header;
    }
    return section_over(r);
  }
}

} // namespace

extern "C" {

__attribute__((export_name("web_input"))) unsigned char* web_input() {
  return input;
}

__attribute__((export_name("web_input_size"))) size_t web_input_size() {
  return input_size;
}

__attribute__((export_name("web_pack_name"))) char* web_pack_name() {
  return pack_name;
}

__attribute__((export_name("web_pack_name_size"))) size_t web_pack_name_size() {
  return sizeof pack_name;
}

// Characters of the section for n bytes under the name in web_pack_name
// (zero-terminated) and the mode, as zefpack and the sessions write it; 0
// when the name is refused or the number does not fit.
__attribute__((export_name("web_encoded_size"))) size_t web_encoded_size(unsigned mode, size_t n) {
  pack_name[sizeof pack_name - 1] = '\0';
  return zef_encoded_size(pack_name, mode, n);
}

// The mode zefpack writes in a header when none is given.
__attribute__((export_name("web_pack_mode"))) unsigned web_pack_mode() {
  return ZEF_PACK_MODE;
}

// Bytes a full data line carries: sizes of larger inputs than a size here
// holds are summed from whole lines.
__attribute__((export_name("web_line_bytes"))) size_t web_line_bytes() {
  return ZEF_LINE_BYTES;
}

// Starts a section under the name in web_pack_name (zero-terminated) and
// the mode. 0, or 1 when the name may not stand on a header line, 2 when
// it is too long (remote_name_refusal: zefpack's own check).
__attribute__((export_name("web_pack_begin"))) int web_pack_begin(unsigned mode) {
  pack_name[sizeof pack_name - 1] = '\0';
  if (int why = remote_name_refusal(pack_name, mode)) return why == ZEF_NAME_LONG ? 2 : 1;
  pack_out = std_out(stream_raw);
  put_header(pack_out, pack_name, mode);
  zef_encoder_init(&encoder);
  return 0;
}

// Encodes the n bytes in web_input: the data lines they complete go to
// standard output as its buffer fills.
__attribute__((export_name("web_pack_feed"))) void web_pack_feed(size_t n) {
  for (const unsigned char* src = input; n;) {
    size_t k = put_data(&encoder, src, n, pack_out);
    src += k;
    n -= k;
  }
}

// Ends the section and hands out what is still buffered. Returns the first
// write error, 0 if none.
__attribute__((export_name("web_pack_end"))) int web_pack_end() {
  put_end(&encoder, pack_out, false);
  return flush_stream(pack_out);
}

// Starts decoding: the first section only, as zefunpack reads an input, or
// every section of the text one after the other (every nonzero). Whatever
// the instance did before is forgotten.
__attribute__((export_name("web_unpack_begin"))) void web_unpack_begin(int every) {
  forget_streams();
  carry_len = carry_pos = input_len = input_pos = 0;
  file = nullptr;
  input_ended = finished = made = false;
  sections = 0;
  every_section = every != 0;
  start_search();
}

// Decodes the n characters in web_input, up to the first event.
__attribute__((export_name("web_unpack_feed"))) int web_unpack_feed(size_t n) {
  input_len = n < input_size ? n : input_size;
  input_pos = 0;
  return decode_step();
}

// The text has ended: decodes what is left, up to the first event.
__attribute__((export_name("web_unpack_end"))) int web_unpack_end() {
  input_ended = true;
  return decode_step();
}

// Goes on after an event other than event_need_input.
__attribute__((export_name("web_unpack_next"))) int web_unpack_next() {
  return decode_step();
}

__attribute__((export_name("web_unpack_name"))) const char* web_unpack_name() {
  return dest;
}

__attribute__((export_name("web_unpack_mode"))) unsigned long web_unpack_mode() {
  return zef_decoder_mode(&decoder);
}

__attribute__((export_name("web_unpack_made"))) int web_unpack_made() {
  return made ? 1 : 0;
}

__attribute__((export_name("web_unpack_sections"))) int web_unpack_sections() {
  return sections;
}
}
