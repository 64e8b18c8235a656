// The one-shot decoding calls: the first section of a text into new memory
// or the caller's, the section at a place in a text, and the room a text
// may need.
#include <cstring>

#include "binding.h"
#include "decode_run.h"

const char decode_doc[] = "decode($module, text, /)\n--\n\n"
                          "The first section in text as a tuple; zef.decode wraps it in a Section.";

PyObject* py_decode(PyObject*, PyObject* arg) {
  Py_buffer text;
  if (!get_text(arg, &text)) return nullptr;
  zef_decoder d;
  char name[name_size];
  zef_decoder_init(&d, name, sizeof name);
  // The fields run in the order decoder, text, length, position, end known, header seen; with the
  // end known, the decoder is finished once all of the text is taken, and output with a zero limit
  // grows as far as the section needs.
  decode_run run = {&d,   static_cast<const unsigned char*>(text.buf), size_t(text.len), 0, true,
                    false};
  output out = {nullptr, 0, 0, 0};
  int r = run_decoder(&run, &out);
  PyBuffer_Release(&text);
  PyObject* result = nullptr;
  // A negative result means the output could not be grown and an exception is set; cut_to shrinks
  // the spare room that make_room allocated down to the bytes the decoder wrote.
  if (r >= 0 && !raise_for_result(r, name) && cut_to(&out.bytes, out.len))
    result = section_tuple(name, &d, out.bytes, r, out.len);
  // section_tuple's "O" takes its own reference, so ours is dropped on success and failure alike.
  Py_XDECREF(out.bytes);
  return result;
}

const char decode_into_doc[] =
    "decode_into($module, /, text, out)\n--\n\n"
    "The first section in text as a tuple, its bytes written to the start of out;\n"
    "zef.decode_into wraps it in a Section.";

namespace {

// zef_decode_all with a decoder of the caller's, which knows the mode.
int decode_all(zef_decoder* d, const Py_buffer& text, const Py_buffer& out, size_t* made) {
  // Output goes straight into the caller's buffer at offset *made, so nothing is copied or grown;
  // cap - *made is the room that is left.
  auto* in = static_cast<const unsigned char*>(text.buf);
  auto* room = static_cast<unsigned char*>(out.buf);
  size_t len = size_t(text.len), cap = size_t(out.len), taken = 0;
  int r = ZEF_HEADER;
  // Each ZEF_HEADER return means a header line was read and the call stopped there; the next call
  // starts from the text it did not use.
  while (r == ZEF_HEADER) {
    size_t used = 0, got = 0;
    r = zef_decode(d, in + taken, len - taken, &used, room + *made, cap - *made, &got);
    taken += used;
    *made += got;
  }
  // With all of the text handed over, the end call gives out what the decoder still holds; a
  // header found there repeats the call.
  while (r == ZEF_NEED_INPUT || r == ZEF_HEADER) {
    size_t got = 0;
    r = zef_decode_end(d, room + *made, cap - *made, &got);
    *made += got;
  }
  return r;
}

} // namespace

PyObject* py_decode_into(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"text", "out", nullptr};
  PyObject* text_obj;
  Py_buffer text, out;
  // out must be writable ("w*"); text is taken as an object so that get_text can also accept an
  // ASCII str.
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "Ow*:decode_into", const_cast<char**>(keywords),
                                   &text_obj, &out))
    return nullptr;
  // out is already held, so it is released before returning.
  if (!get_text(text_obj, &text)) {
    PyBuffer_Release(&out);
    return nullptr;
  }
  zef_decoder d;
  char name[name_size];
  zef_decoder_init(&d, name, sizeof name);
  size_t got = 0;
  int r;
  // Both buffers stay held while the GIL is released, which keeps their memory in place for
  // decode_all.
  if (size_t(text.len) >= gil_free_min) {
    Py_BEGIN_ALLOW_THREADS;
    r = decode_all(&d, text, out, &got);
    Py_END_ALLOW_THREADS;
  } else {
    r = decode_all(&d, text, out, &got);
  }
  PyBuffer_Release(&text);
  PyBuffer_Release(&out);
  if (r == ZEF_OUTPUT_FULL) {
    PyErr_Format(PyExc_ValueError,
                 "the section's bytes do not fit in out (%zd bytes); decoded_size_max(len(text)) "
                 "bytes always do",
                 out.len);
    return nullptr;
  }
  if (raise_for_result(r, name)) return nullptr;
  // The bytes are already in out, so the data is None and got is the size.
  return section_tuple(name, &d, Py_None, r, got);
}

const char section_at_doc[] =
    "_section_at($module, text, pos, carry, /)\n--\n\n"
    "The section that a search from text[pos:] finds, the characters carry first:\n"
    "(section tuple, next pos, next carry); zef.sections takes it section after section.";

PyObject* py_section_at(PyObject*, PyObject* args) {
  PyObject *text_obj, *carry_obj;
  Py_ssize_t pos;
  if (!PyArg_ParseTuple(args, "OnO!:_section_at", &text_obj, &pos, &PyBytes_Type, &carry_obj))
    return nullptr;
  Py_buffer text;
  if (!get_text(text_obj, &text)) return nullptr;
  if (pos < 0 || pos > text.len) {
    PyBuffer_Release(&text);
    PyErr_SetString(PyExc_ValueError, "pos outside the text");
    return nullptr;
  }
  zef_decoder d;
  char name[name_size];
  zef_decoder_init(&d, name, sizeof name);
  output out = {nullptr, 0, 0, 0};
  // The text the last section left over, then the rest of the text.
  decode_run carry = {&d,
                      reinterpret_cast<const unsigned char*>(PyBytes_AS_STRING(carry_obj)),
                      size_t(PyBytes_GET_SIZE(carry_obj)),
                      0,
                      false,
                      false};
  // The carry run has its end unknown, so using all of it returns ZEF_NEED_INPUT and the decoder
  // goes on into the text at pos with its state kept.
  decode_run rest = {
      &d,   static_cast<const unsigned char*>(text.buf) + pos, size_t(text.len - pos), 0, true,
      false};
  int r = run_decoder(&carry, &out);
  decode_run* last = &carry;
  if (r == ZEF_NEED_INPUT) {
    last = &rest;
    r = run_decoder(&rest, &out);
  }
  PyObject* result = nullptr;
  if (r >= 0 && !raise_for_result(r, name) && cut_to(&out.bytes, out.len)) {
    // The next search starts with what the decoder did not use: the text it
    // took but left, and the carry it did not take; then the text from
    // where it stopped, unless a Ctrl-Z ended it.
    bool ended = zef_decoder_ended(&d);
    // When the section ended inside the carry, the carry it did not take joins the next carry and
    // pos stays put; when it ended in the text, only the decoder's unused text is carried, since
    // next_pos covers the rest.
    PyObject* next_carry = text_after_section(last, last == &carry);
    // For example, pos 100 and 40 characters taken from the text gives 140; after a Ctrl-Z it is
    // the text's length, so the next search finds nothing.
    size_t next_pos = ended ? size_t(text.len) : size_t(pos) + rest.pos;
    // "N" takes over both references, so next_carry is only dropped here when the tuple could not
    // be made.
    PyObject* section = next_carry ? section_tuple(name, &d, out.bytes, r, out.len) : nullptr;
    if (section)
      result = Py_BuildValue("(NnN)", section, Py_ssize_t(next_pos), next_carry);
    else
      Py_XDECREF(next_carry);
  }
  Py_XDECREF(out.bytes);
  PyBuffer_Release(&text);
  return result;
}

const char decoded_size_max_doc[] =
    "decoded_size_max($module, n, /)\n--\n\n"
    "The most bytes that any n characters of text decode to (a data line of two\n"
    "characters may stand for 63 bytes): room that decode_into always fills without\n"
    "running out. OverflowError when the number does not fit in memory's sizes.";

PyObject* py_decoded_size_max(PyObject*, PyObject* arg) {
  Py_ssize_t n = PyNumber_AsSsize_t(arg, PyExc_OverflowError);
  if (n == -1 && PyErr_Occurred()) return nullptr;
  if (n < 0) {
    PyErr_SetString(PyExc_ValueError, "n must not be negative");
    return nullptr;
  }
  // The bound must fit in Py_ssize_t, the size type of a bytes object.
  size_t size = ZEF_DECODE_MAX(size_t(n));
  if (size == 0 || size > size_t(PY_SSIZE_T_MAX)) {
    PyErr_SetString(PyExc_OverflowError, "the decoded size does not fit in memory's sizes");
    return nullptr;
  }
  return PyLong_FromSize_t(size);
}
