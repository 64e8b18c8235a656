// zef.Encoder: one section written in pieces, on the library's streaming
// encoder. Each call's output is sized exactly before the encoder runs.
#include <cstring>

#include "binding.h"

namespace {

// The state of one section being written: the library encoder, the header line made at
// construction and given out once, and the count of bytes waiting to fill a line, which update
// uses to size its output before the encoder runs.
struct encoder_object {
  PyObject_HEAD;
  zef_encoder e;
  PyObject* header; // the header line, until it is written
  size_t held;      // bytes taken that have not filled a line yet
  // Set by finish. Every later update or finish is then refused by encoder_usable.
  bool finished;
  bool busy; // a call runs without the GIL
};

// Checked at the start of update and finish. busy is true only while update has released the GIL,
// so a second thread arriving then is turned away rather than sharing e.
bool encoder_usable(encoder_object* self) {
  if (self->busy) {
    PyErr_SetString(PyExc_RuntimeError, "Encoder is in use by another thread");
    return false;
  }
  if (self->finished) {
    PyErr_SetString(PyExc_ValueError, "the section is finished");
    return false;
  }
  return true;
}

PyObject* encoder_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"name", "mode", nullptr};
  PyObject *name_obj, *mode_obj = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|O:Encoder", const_cast<char**>(keywords),
                                   &name_obj, &mode_obj))
    return nullptr;
  unsigned mode = 0644;
  if (!header_mode(mode_obj, &mode)) return nullptr;
  PyObject* name = encoder_name(name_obj);
  if (!name) return nullptr;
  const char* n = PyBytes_AS_STRING(name);
  // The first call, with no buffer, measures the header. The second writes it into a bytes object
  // of exactly that size.
  size_t size = zef_encode_header(n, mode, nullptr, 0);
  PyObject* header = PyBytes_FromStringAndSize(nullptr, Py_ssize_t(size));
  if (header) zef_encode_header(n, mode, PyBytes_AS_STRING(header), size);
  // Only the header line is kept, so the name can be dropped once the header is made.
  Py_DECREF(name);
  if (!header) return nullptr;
  // Allocated last, so a refused name or mode never makes an object that dealloc would have to
  // clean up.
  auto* self = reinterpret_cast<encoder_object*>(type->tp_alloc(type, 0));
  if (!self) {
    Py_DECREF(header);
    return nullptr;
  }
  zef_encoder_init(&self->e);
  self->header = header;
  self->held = 0;
  self->finished = false;
  self->busy = false;
  return reinterpret_cast<PyObject*>(self);
}

void encoder_dealloc(PyObject* obj) {
  auto* self = reinterpret_cast<encoder_object*>(obj);
  PyTypeObject* type = Py_TYPE(obj);
  Py_XDECREF(self->header);
  type->tp_free(obj);
  // Instances of a type made by PyType_FromSpec hold a reference to it, which is dropped here
  // after the memory is freed.
  Py_DECREF(type);
}

size_t header_len(const encoder_object* self) {
  // This is 0 once put_header has given the header out, so later sizes leave it out.
  return self->header ? size_t(PyBytes_GET_SIZE(self->header)) : 0;
}

// The header line, if it is still due, at the front of out.
char* put_header(encoder_object* self, char* out) {
  size_t len = header_len(self);
  if (len) memcpy(out, PyBytes_AS_STRING(self->header), len);
  // Cleared whether or not it was copied, so the header goes out exactly once: in the first update
  // or finish that got its output object.
  Py_CLEAR(self->header);
  return out + len;
}

PyObject* encoder_update(PyObject* obj, PyObject* arg) {
  auto* self = reinterpret_cast<encoder_object*>(obj);
  if (!encoder_usable(self)) return nullptr;
  Py_buffer data;
  if (PyObject_GetBuffer(arg, &data, PyBUF_SIMPLE) != 0) return nullptr;
  size_t len = size_t(data.len);
  // Exactly the full lines that the bytes held and these complete.
  size_t lines = (self->held + len) / ZEF_LINE_BYTES;
  // For example, with L bytes to a line, held L-1 and 1 new byte complete one line, so size is the
  // header (if still due) plus ZEF_LINE_CHARS, and held becomes 0. A first update with no data
  // still returns the header.
  size_t size = header_len(self) + lines * ZEF_LINE_CHARS;
  PyObject* result = new_bytes(size);
  if (result) {
    char* out = put_header(self, PyBytes_AS_STRING(result));
    size_t written;
    // Large inputs release the GIL. busy is raised first, so another thread that calls update or
    // finish meanwhile gets RuntimeError instead of racing on e and held.
    if (len >= gil_free_min) {
      self->busy = true;
      Py_BEGIN_ALLOW_THREADS;
      written = zef_encode(&self->e, data.buf, len, out);
      Py_END_ALLOW_THREADS;
      self->busy = false;
    } else {
      written = zef_encode(&self->e, data.buf, len, out);
    }
    // The remainder is what waits for the next call, and held must follow it for the next size to
    // be exact.
    self->held = (self->held + len) % ZEF_LINE_BYTES;
    // The library's count is checked against the measured size, and a mismatch drops the result.
    if (out + written != PyBytes_AS_STRING(result) + size) {
      Py_CLEAR(result);
      PyErr_SetString(PyExc_SystemError, "the encoder wrote another size than it measured");
    }
  }
  PyBuffer_Release(&data);
  return result;
}

PyObject* encoder_finish(PyObject* obj, PyObject*) {
  auto* self = reinterpret_cast<encoder_object*>(obj);
  if (!encoder_usable(self)) return nullptr;
  // The end's length is not measured beforehand, so finish gets the most the end can take and is
  // cut to what zef_encode_end wrote.
  size_t cap = header_len(self) + ZEF_ENCODE_END_MAX;
  PyObject* result = PyBytes_FromStringAndSize(nullptr, Py_ssize_t(cap));
  if (!result) return nullptr;
  char* start = PyBytes_AS_STRING(result);
  char* out = put_header(self, start);
  out += zef_encode_end(&self->e, out);
  // Set once the end is written, so encoder_usable refuses any later call.
  self->finished = true;
  if (!cut_to(&result, size_t(out - start))) return nullptr;
  return result;
}

PyMethodDef encoder_methods[] = {
    {"update", encoder_update, METH_O,
     "update(data) -> bytes\n\nEncodes the bytes of data (any object with the buffer protocol) "
     "and returns the text of the data lines they complete, the header line first on the first "
     "call. Bytes that do not fill a line wait for the next call."},
    {"finish", encoder_finish, METH_NOARGS,
     "finish() -> bytes\n\nEnds the section: the bytes still held as a last data line, the "
     "zero-count line and the trailer line \"end\". The encoder takes nothing after it."},
    {nullptr, nullptr, 0, nullptr}};

PyType_Slot encoder_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(encoder_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(encoder_dealloc)},
    {Py_tp_methods, encoder_methods},
    // No text signature: help() would show the mode's default as 420.
    {Py_tp_doc,
     const_cast<char*>("Encoder(name, mode=0o644)\n\nWrites one section in pieces: the text that "
                       "update() and finish() return, joined, is what encode() returns for all the "
                       "bytes given, however they were cut.")},
    {0, nullptr}};

} // namespace

// The basic size covers the whole encoder_object, including the library encoder held inline.
PyType_Spec encoder_spec = {"zef.Encoder", sizeof(encoder_object), 0, Py_TPFLAGS_DEFAULT,
                            encoder_slots};
