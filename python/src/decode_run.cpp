#include "decode_run.h"

#include <cstring>

namespace {

// Room for about want more bytes, never past the limit; the first call
// allocates, later ones grow by half at least.
bool make_room(output* out, size_t want) {
  size_t cap = out->len + want;
  if (out->bytes && cap < out->cap + out->cap / 2) cap = out->cap + out->cap / 2;
  if (out->limit && cap > out->limit) cap = out->limit;
  if (!out->bytes) {
    out->bytes = new_bytes(cap);
    if (!out->bytes) return false;
  } else if (!cut_to(&out->bytes, cap)) {
    return false;
  }
  out->cap = cap;
  return true;
}

// Bytes that len characters of text decode to when every data line is as
// the encoder writes it (45 bytes from at least 61 characters), with room
// for a line the decoder holds from an earlier call. Text whose lines lost
// their trailing blanks decodes to more, and the output grows for it.
size_t decoded_bound(size_t len) {
  return len / 61 * ZEF_LINE_BYTES + 2 * ZEF_DECODER_LINE;
}

// Feeds the decoder until it needs room, input, or is done.
int decode_loop(decode_run* run, unsigned char* room, output* out) {
  for (;;) {
    size_t used = 0, got = 0;
    int r;
    if (run->pos < run->len || !run->end) {
      r = zef_decode(run->d, run->in + run->pos, run->len - run->pos, &used, room + out->len,
                     out->cap - out->len, &got);
    } else {
      r = zef_decode_end(run->d, room + out->len, out->cap - out->len, &got);
    }
    run->pos += used;
    out->len += got;
    if (r == ZEF_HEADER) {
      run->header = true;
      continue;
    }
    // All of the input was taken: with its end known, go on to the end call.
    if (r == ZEF_NEED_INPUT && run->end) continue;
    return r;
  }
}

} // namespace

int run_decoder(decode_run* run, output* out) {
  bool gil_free = run->len - run->pos >= gil_free_min;
  if (!make_room(out, decoded_bound(run->len - run->pos))) return -1;
  for (;;) {
    unsigned char* room = reinterpret_cast<unsigned char*>(PyBytes_AS_STRING(out->bytes));
    int r;
    if (gil_free) {
      Py_BEGIN_ALLOW_THREADS;
      r = decode_loop(run, room, out);
      Py_END_ALLOW_THREADS;
    } else {
      r = decode_loop(run, room, out);
    }
    if (r != ZEF_OUTPUT_FULL || (out->limit && out->len >= out->limit)) return r;
    if (!make_room(out, decoded_bound(run->len - run->pos) + 64)) return -1;
  }
}

PyObject* text_after_section(const decode_run* run, bool with_rest) {
  char unused[ZEF_DECODER_TEXT + 4];
  size_t n = zef_decoder_unused(run->d, unused, sizeof unused);
  if (n > sizeof unused) n = 0; // cannot happen: the size is zef.h's bound
  size_t rest = with_rest && !zef_decoder_ended(run->d) ? run->len - run->pos : 0;
  PyObject* text = PyBytes_FromStringAndSize(nullptr, Py_ssize_t(n + rest));
  if (!text) return nullptr;
  memcpy(PyBytes_AS_STRING(text), unused, n);
  if (rest) memcpy(PyBytes_AS_STRING(text) + n, run->in + run->pos, rest);
  return text;
}
