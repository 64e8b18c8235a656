/*
 * Runs the codec end to end for the fuzz targets and aborts with a message the moment a call
 * breaks its contract. The encoder is driven whole or piece by piece. The decoder likewise, with
 * piece sizes drawn in turn from a pattern string by size_source. Name and output buffers carry
 * one guard byte past their stated size, checked after each call to catch writes beyond it.
 */
#include "codec_runs.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "zef.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "codec: %s\n", what);
  std::abort();
}

// Sizes taken in turn from a pattern; a fixed size when it is empty.
struct size_source {
  const std::string& pattern;
  size_t turn = 0;
  // Each pattern byte is read as 0..255 through unsigned char, cycling; the pattern "\x03\x00"
  // gives 3, 0, 3, 0 and so on.
  size_t next(size_t when_empty) {
    if (pattern.empty()) return when_empty;
    return static_cast<unsigned char>(pattern[turn++ % pattern.size()]);
  }
};

} // namespace

std::string encode_whole(const std::string& data, const char* name) {
  std::string text(zef_encoded_size(name, 0755, data.size()), '\0');
  size_t len = zef_encode_all(name, 0755, data.data(), data.size(), text.data(), text.size());
  check(len == text.size(), "zef_encode_all wrote other than zef_encoded_size said");
  return text;
}

std::string encode_in_pieces(const std::string& data, const char* name, const std::string& sizes) {
  // The first call, with a null buffer, only reports the header's size; the second writes it.
  std::string text(zef_encode_header(name, 0755, nullptr, 0), '\0');
  zef_encode_header(name, 0755, text.data(), text.size());
  zef_encoder e;
  zef_encoder_init(&e);
  size_source source{sizes};
  std::vector<char> out;
  bool last_empty = false;
  for (size_t at = 0; at < data.size();) {
    size_t n = source.next(data.size());
    // A zero never follows a zero, so a pattern of zeros still moves at least one byte every
    // second step and the loop ends.
    if (n == 0 && last_empty) n = 1;
    last_empty = n == 0;
    if (n > data.size() - at) n = data.size() - at;
    out.assign(ZEF_ENCODE_MAX(n), '\0');
    size_t len = zef_encode(&e, data.data() + at, n, out.data());
    check(len <= out.size(), "zef_encode wrote past ZEF_ENCODE_MAX");
    text.append(out.data(), len);
    at += n;
  }
  char end[ZEF_ENCODE_END_MAX];
  text.append(end, zef_encode_end(&e, end));
  return text;
}

decode_run decode_whole(const std::string& text, size_t name_size) {
  // The '#' at index name_size lies past the room given to the decoder, so a changed guard means
  // it wrote too far.
  std::vector<char> name(name_size + 1, '#');
  std::string out(ZEF_DECODE_MAX(text.size()), '\0');
  size_t got = 0;
  decode_run run;
  run.result = zef_decode_all(text.data(), text.size(), name.data(), name_size, out.data(),
                              out.size(), &got);
  // Results at or above ZEF_COMPLETE are the ones that end a run.
  check(run.result >= ZEF_COMPLETE, "zef_decode_all with ZEF_DECODE_MAX room did not finish");
  check(got <= out.size() && name[name_size] == '#', "zef_decode_all wrote past a buffer");
  if (run.result != ZEF_NO_BEGIN) run.name = name.data();
  run.data.assign(out.data(), got);
  return run;
}

decode_run decode_in_pieces(const std::string& text, size_t name_size, const std::string& sizes) {
  std::vector<char> name(name_size + 1, '#');
  zef_decoder d;
  zef_decoder_init(&d, name.data(), name_size);
  size_source source{sizes};
  decode_run run;
  std::vector<unsigned char> room;
  size_t at = 0, headers = 0;
  bool ended = false, last_room_empty = false;
  for (;;) {
    // The +1 keeps every text piece at least one character. With an empty pattern, the whole rest
    // arrives in one piece after clamping.
    size_t piece = ended ? 0 : source.next(text.size() - at) + 1;
    if (piece > text.size() - at) piece = text.size() - at;
    size_t cap = source.next(65536);
    if (cap == 0 && last_room_empty) cap = 1;
    last_room_empty = cap == 0;
    // The extra byte at cap holds 0xA5 and must survive the call.
    room.assign(cap + 1, 0xA5);
    size_t used = 0, got = 0;
    int r = ended ? zef_decode_end(&d, room.data(), cap, &got)
                  : zef_decode(&d, text.data() + at, piece, &used, room.data(), cap, &got);
    check(used <= piece && got <= cap && room[cap] == 0xA5, "a call went past its buffers");
    at += used;
    run.data.append(room.begin(), room.begin() + long(got));
    if (r == ZEF_HEADER) {
      check(++headers == 1, "more than one header");
      continue;
    }
    if (r >= ZEF_COMPLETE) {
      run.result = r;
      break;
    }
    check(r == ZEF_OUTPUT_FULL || r == ZEF_NEED_INPUT, "an unknown result");
    if (r == ZEF_OUTPUT_FULL) check(got == cap, "output full with room left");
    if (r == ZEF_NEED_INPUT) check(!ended && used == piece, "input wanted with input left");
    // Input is used up, so the next turns call zef_decode_end to drain what the decoder holds.
    if (r == ZEF_NEED_INPUT && at == text.size()) ended = true;
  }
  check(name[name_size] == '#', "the name went past its buffer");
  if (run.result != ZEF_NO_BEGIN) run.name = name.data();
  return run;
}
