// zef.Decoder: the first section of a text given in pieces, as zlib's
// decompression objects work: update() bounds its output with max_length and
// keeps the text it did not take as unconsumed_tail; once the section ends,
// eof is true and unused_data holds the text after it, where a search for
// the next section goes on.
#include <cstring>

#include "binding.h"
#include "decode_run.h"

namespace {

struct decoder_object {
  PyObject_HEAD;
  zef_decoder d;
  int result;       // the final result, or ZEF_NEED_INPUT before it
  bool header_seen; // the name and mode are known
  bool busy;        // a call runs without the GIL
  PyObject* tail;   // unconsumed_tail: bytes
  PyObject* unused; // unused_data: bytes
  char name[name_size];
};

PyObject* empty_bytes() {
  return PyBytes_FromStringAndSize(nullptr, 0);
}

PyObject* decoder_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  if (!_PyArg_NoKeywords("Decoder", kwargs) || !_PyArg_NoPositional("Decoder", args))
    return nullptr;
  auto* self = reinterpret_cast<decoder_object*>(type->tp_alloc(type, 0));
  if (!self) return nullptr;
  zef_decoder_init(&self->d, self->name, sizeof self->name);
  self->result = ZEF_NEED_INPUT;
  self->header_seen = false;
  self->busy = false;
  self->tail = empty_bytes();
  self->unused = empty_bytes();
  if (!self->tail || !self->unused) {
    Py_DECREF(self);
    return nullptr;
  }
  return reinterpret_cast<PyObject*>(self);
}

void decoder_dealloc(PyObject* obj) {
  auto* self = reinterpret_cast<decoder_object*>(obj);
  PyTypeObject* type = Py_TYPE(obj);
  Py_XDECREF(self->tail);
  Py_XDECREF(self->unused);
  type->tp_free(obj);
  Py_DECREF(type);
}

void set_bytes(PyObject** slot, PyObject* value) {
  Py_XSETREF(*slot, value);
}

// After the section, text given to update() is not read: it joins
// unused_data, as zlib keeps what follows the end of its stream (nothing
// after a Ctrl-Z, which ended the text).
PyObject* after_the_end(decoder_object* self, const Py_buffer& text) {
  if (text.len && !zef_decoder_ended(&self->d)) {
    Py_ssize_t had = PyBytes_GET_SIZE(self->unused);
    PyObject* joined = PyBytes_FromStringAndSize(nullptr, had + text.len);
    if (!joined) return nullptr;
    memcpy(PyBytes_AS_STRING(joined), PyBytes_AS_STRING(self->unused), size_t(had));
    memcpy(PyBytes_AS_STRING(joined) + had, text.buf, size_t(text.len));
    set_bytes(&self->unused, joined);
  }
  return empty_bytes();
}

// Decodes text (with end, up to the end of the input) and returns the bytes
// made, at most limit of them (0: any number).
PyObject* decoder_run(decoder_object* self, const Py_buffer& text, bool end, size_t limit) {
  if (is_final(self->result)) return after_the_end(self, text);
  decode_run run = {&self->d, static_cast<const unsigned char*>(text.buf), size_t(text.len), 0, end,
                    false};
  output out = {nullptr, 0, 0, limit};
  self->busy = true;
  int r = run_decoder(&run, &out);
  self->busy = false;
  if (run.header) self->header_seen = true;
  if (r < 0) {
    Py_XDECREF(out.bytes);
    return nullptr;
  }
  // Text not taken because the output reached its limit waits for the
  // caller; once the section is over, the text after it is unused_data.
  PyObject* tail = r == ZEF_OUTPUT_FULL
                       ? PyBytes_FromStringAndSize(reinterpret_cast<const char*>(run.in + run.pos),
                                                   Py_ssize_t(run.len - run.pos))
                       : empty_bytes();
  PyObject* unused = is_final(r) ? text_after_section(&run, true) : nullptr;
  if (!tail || (is_final(r) && !unused) || !cut_to(&out.bytes, out.len)) {
    Py_XDECREF(tail);
    Py_XDECREF(unused);
    Py_XDECREF(out.bytes);
    return nullptr;
  }
  set_bytes(&self->tail, tail);
  if (is_final(r)) {
    self->result = r;
    set_bytes(&self->unused, unused);
  }
  if (raise_for_result(r, self->name)) {
    Py_DECREF(out.bytes);
    return nullptr;
  }
  return out.bytes;
}

bool usable(decoder_object* self) {
  if (self->busy) {
    PyErr_SetString(PyExc_RuntimeError, "Decoder is in use by another thread");
    return false;
  }
  // A refused header name stays the answer.
  return !raise_for_result(self->result, self->name);
}

PyObject* decoder_update(PyObject* obj, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"text", "max_length", nullptr};
  auto* self = reinterpret_cast<decoder_object*>(obj);
  PyObject* text_obj;
  Py_ssize_t max_length = 0;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|n:update", const_cast<char**>(keywords),
                                   &text_obj, &max_length))
    return nullptr;
  if (max_length < 0) {
    PyErr_SetString(PyExc_ValueError, "max_length must not be negative");
    return nullptr;
  }
  if (!usable(self)) return nullptr;
  Py_buffer text;
  if (!get_text(text_obj, &text)) return nullptr;
  PyObject* result = decoder_run(self, text, false, size_t(max_length));
  PyBuffer_Release(&text);
  return result;
}

PyObject* decoder_finish(PyObject* obj, PyObject*) {
  auto* self = reinterpret_cast<decoder_object*>(obj);
  if (!usable(self)) return nullptr;
  // The text that a limit left over is decoded first, as zlib's flush does.
  PyObject* tail = self->tail;
  Py_INCREF(tail);
  Py_buffer text;
  PyObject* result = nullptr;
  if (PyObject_GetBuffer(tail, &text, PyBUF_SIMPLE) == 0) {
    result = decoder_run(self, text, true, 0);
    PyBuffer_Release(&text);
  }
  Py_DECREF(tail);
  return result;
}

PyObject* decoder_name_bytes(PyObject* obj, void*) {
  auto* self = reinterpret_cast<decoder_object*>(obj);
  if (!self->header_seen) Py_RETURN_NONE;
  return PyBytes_FromString(self->name);
}

PyObject* decoder_name(PyObject* obj, void*) {
  auto* self = reinterpret_cast<decoder_object*>(obj);
  if (!self->header_seen) Py_RETURN_NONE;
  return PyUnicode_DecodeUTF8(self->name, Py_ssize_t(strlen(self->name)), "surrogateescape");
}

PyObject* decoder_mode(PyObject* obj, void*) {
  auto* self = reinterpret_cast<decoder_object*>(obj);
  if (!self->header_seen) Py_RETURN_NONE;
  return PyLong_FromUnsignedLong(zef_decoder_mode(&self->d));
}

PyObject* decoder_status(PyObject* obj, void*) {
  const char* status = status_name(reinterpret_cast<decoder_object*>(obj)->result);
  if (!status) Py_RETURN_NONE;
  return PyUnicode_FromString(status);
}

PyObject* decoder_eof(PyObject* obj, void*) {
  return PyBool_FromLong(is_final(reinterpret_cast<decoder_object*>(obj)->result));
}

PyObject* decoder_tail(PyObject* obj, void*) {
  PyObject* tail = reinterpret_cast<decoder_object*>(obj)->tail;
  Py_INCREF(tail);
  return tail;
}

PyObject* decoder_unused(PyObject* obj, void*) {
  PyObject* unused = reinterpret_cast<decoder_object*>(obj)->unused;
  Py_INCREF(unused);
  return unused;
}

PyMethodDef decoder_methods[] = {
    {"update", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(decoder_update)),
     METH_VARARGS | METH_KEYWORDS,
     "update($self, /, text, max_length=0)\n--\n\n"
     "Feeds text (any object with the buffer protocol, or a str of ASCII characters) and\n"
     "returns the bytes decoded from it so far. With max_length, at most that many bytes:\n"
     "the text not taken is kept in unconsumed_tail, for the next call. Text after the\n"
     "end of the section is not read: it joins unused_data."},
    {"finish", decoder_finish, METH_NOARGS,
     "finish($self, /)\n--\n\n"
     "The input has ended: decodes unconsumed_tail and a last line without a line end,\n"
     "and settles the status."},
    {nullptr, nullptr, 0, nullptr}};

PyGetSetDef decoder_getset[] = {
    {"name", decoder_name, nullptr,
     "The header line's name as str (bytes that are not UTF-8 as surrogate escapes), or None "
     "before the header line.",
     nullptr},
    {"name_bytes", decoder_name_bytes, nullptr,
     "The header line's name as bytes, or None before the header line.", nullptr},
    {"mode", decoder_mode, nullptr, "The header line's mode, or None before the header line.",
     nullptr},
    {"status", decoder_status, nullptr,
     "\"complete\", \"no_end\", \"short\" or \"no_begin\" once the section (or the search for "
     "one) is over, None before.",
     nullptr},
    {"eof", decoder_eof, nullptr, "True once the section (or the search for one) is over.",
     nullptr},
    {"unconsumed_tail", decoder_tail, nullptr,
     "The text that the last update() did not take because its output reached max_length: "
     "give it to the next call.",
     nullptr},
    {"unused_data", decoder_unused, nullptr,
     "Once eof: the text after the section (carriage returns dropped from its first part, as "
     "the decoder reads text), where a search for the next section goes on; nothing after a "
     "Ctrl-Z, which ends the text.",
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

PyType_Slot decoder_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(decoder_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(decoder_dealloc)},
    {Py_tp_methods, decoder_methods},
    {Py_tp_getset, decoder_getset},
    {Py_tp_doc, const_cast<char*>(
                    "Decoder()\n--\n\nFinds and decodes the first section of text given in pieces: "
                    "the bytes that update() and finish() return, joined, are what decode() "
                    "returns for the whole text, however it was cut.")},
    {0, nullptr}};

} // namespace

PyType_Spec decoder_spec = {"zef.Decoder", sizeof(decoder_object), 0, Py_TPFLAGS_DEFAULT,
                            decoder_slots};
