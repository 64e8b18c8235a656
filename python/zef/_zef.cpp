// zef._zef: the section codec of zef.h for Python. One-shot calls and the
// streaming Encoder and Decoder, each a thin layer over the library's own
// functions: the library does the work, this file moves buffers in and out.
//
// Outputs are made once: the encoder's sizes are exact before it runs; the
// decoder's output starts at a bound that holds every section as the encoder
// writes it and is cut to its length in place at the end (it grows only for
// text whose lines lost their trailing blanks, which decode to more bytes).
// Large buffers are worked on without the GIL, so that threads scale.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "zef.h"

namespace {

// The longest header name taken, its terminating zero included: the decoding
// program's own limit, so that what one makes the other reads.
constexpr size_t name_size = 4096;

// Below this many bytes the work is shorter than handing the GIL over.
constexpr size_t gil_free_min = 64 * 1024;

// The status names of the final results, by zef_result value.
const char* status_name(int result) {
  switch (result) {
  case ZEF_COMPLETE:
    return "complete";
  case ZEF_NO_END:
    return "no_end";
  case ZEF_SHORT:
    return "short";
  case ZEF_NO_BEGIN:
    return "no_begin";
  default:
    return nullptr;
  }
}

bool is_final(int result) {
  return result >= ZEF_COMPLETE;
}

// The header names the decoder will not hand out, as a ValueError, and a
// result that is no status, as a SystemError; false for every other result.
bool raise_for_result(int result) {
  if (result == ZEF_NAME_TOO_LONG) {
    PyErr_Format(PyExc_ValueError, "name on the header line is longer than %d bytes",
                 int(name_size - 1));
    return true;
  }
  if (result == ZEF_NAME_WITH_ZERO) {
    PyErr_SetString(PyExc_ValueError, "name on the header line holds a zero byte");
    return true;
  }
  // A final result without a status (a decoder state the library refused)
  // cannot happen with the library built in; it is an error all the same.
  if (is_final(result) && !status_name(result)) {
    PyErr_Format(PyExc_SystemError, "the decoder ended with result %d", result);
    return true;
  }
  return false;
}

// A header name given as str (encoded as the file system does, surrogate
// escapes back to their bytes), bytes or path-like, checked as the encoder
// checks it. Returns a new bytes object, or NULL with an exception set.
PyObject* encoder_name(PyObject* name) {
  PyObject* bytes = nullptr;
  if (!PyUnicode_FSConverter(name, &bytes)) return nullptr;
  if (size_t(PyBytes_GET_SIZE(bytes)) >= name_size) {
    PyErr_Format(PyExc_ValueError, "name is longer than %d bytes", int(name_size - 1));
  } else if (!zef_name_ok(PyBytes_AS_STRING(bytes))) {
    PyErr_SetString(PyExc_ValueError,
                    "name may not be empty or hold white space or control characters");
  } else {
    return bytes;
  }
  Py_DECREF(bytes);
  return nullptr;
}

// The mode written on the header line: an integer from 0 to 0o7777.
bool header_mode(PyObject* obj, unsigned* mode) {
  if (!obj) return true;
  PyObject* index = PyNumber_Index(obj);
  if (!index) return false;
  long value = PyLong_AsLong(index);
  Py_DECREF(index);
  if (value == -1 && PyErr_Occurred()) PyErr_Clear();
  if (value < 0 || value > 07777) {
    PyErr_SetString(PyExc_ValueError, "mode must be from 0 to 0o7777");
    return false;
  }
  *mode = unsigned(value);
  return true;
}

// A new bytes object of size bytes, not yet filled. A large one is asked to
// come in huge pages where the system offers them on request: its memory is
// fresh, and touching it a small page at a time costs as much as the codec.
PyObject* new_bytes(size_t size) {
  PyObject* bytes = PyBytes_FromStringAndSize(nullptr, Py_ssize_t(size));
#if defined(MADV_HUGEPAGE)
  constexpr uintptr_t huge = uintptr_t(2) << 20;
  if (bytes && size >= 2 * huge) {
    uintptr_t start = reinterpret_cast<uintptr_t>(PyBytes_AS_STRING(bytes));
    uintptr_t first = (start + huge - 1) & ~(huge - 1), end = (start + size) & ~(huge - 1);
    if (end > first) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  }
#endif
  return bytes;
}

// A bytes object whose length is cut to len once it is filled; a fresh one
// of refcount 1 is resized in place.
bool cut_to(PyObject** bytes, size_t len) {
  return _PyBytes_Resize(bytes, Py_ssize_t(len)) == 0;
}

// ---------------------------------------------------------------------
// Decoding into a growing bytes object

struct output {
  PyObject* bytes; // NULL until the first room is made
  size_t len, cap;
};

// Room for about want more bytes; the first call allocates, later ones grow
// by half at least.
bool make_room(output* out, size_t want) {
  size_t cap = out->len + want;
  if (out->bytes && cap < out->cap + out->cap / 2) cap = out->cap + out->cap / 2;
  if (cap > size_t(PY_SSIZE_T_MAX)) {
    PyErr_NoMemory();
    return false;
  }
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
// for a line the decoder holds from an earlier call.
size_t decoded_bound(size_t len) {
  return len / 61 * ZEF_LINE_BYTES + 2 * ZEF_DECODER_LINE;
}

struct decode_run {
  zef_decoder* d;
  const unsigned char* in;
  size_t len, pos;
  bool end;      // the input ends after these characters
  bool header;   // a header line was found on the way
  bool gil_free; // worth running without the GIL
};

// Feeds the decoder until it needs room, input, or is done. Returns the
// last result other than ZEF_HEADER.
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

// The same, without the GIL when the run is large.
int decode_step(decode_run* run, output* out) {
  unsigned char* room = reinterpret_cast<unsigned char*>(PyBytes_AS_STRING(out->bytes));
  if (!run->gil_free) return decode_loop(run, room, out);
  int r;
  Py_BEGIN_ALLOW_THREADS;
  r = decode_loop(run, room, out);
  Py_END_ALLOW_THREADS;
  return r;
}

// Runs the decoder over the text to the next ZEF_NEED_INPUT (or, with end,
// to the final result), every byte into out. Returns the last result, or -1
// with an exception set.
int decode_into(decode_run* run, output* out) {
  run->gil_free = run->len >= gil_free_min;
  if (!make_room(out, decoded_bound(run->len))) return -1;
  for (;;) {
    int r = decode_step(run, out);
    if (r != ZEF_OUTPUT_FULL) return r;
    if (!make_room(out, decoded_bound(run->len - run->pos) + 64)) return -1;
  }
}

// ---------------------------------------------------------------------
// One-shot calls

PyObject* encode(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"data", "name", "mode", nullptr};
  Py_buffer data;
  PyObject *name_obj, *mode_obj = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*O|O:encode", const_cast<char**>(keywords),
                                   &data, &name_obj, &mode_obj))
    return nullptr;
  PyObject* result = nullptr;
  unsigned mode = 0644;
  PyObject* name = header_mode(mode_obj, &mode) ? encoder_name(name_obj) : nullptr;
  if (name) {
    const char* n = PyBytes_AS_STRING(name);
    size_t len = size_t(data.len);
    size_t size = zef_encoded_size(n, mode, len);
    result = size ? new_bytes(size) : PyErr_NoMemory();
    if (result) {
      char* out = PyBytes_AS_STRING(result);
      size_t written;
      if (len >= gil_free_min) {
        Py_BEGIN_ALLOW_THREADS;
        written = zef_encode_all(n, mode, data.buf, len, out, size);
        Py_END_ALLOW_THREADS;
      } else {
        written = zef_encode_all(n, mode, data.buf, len, out, size);
      }
      if (written != size) {
        Py_CLEAR(result);
        PyErr_SetString(PyExc_SystemError, "the encoder wrote another size than it measured");
      }
    }
    Py_DECREF(name);
  }
  PyBuffer_Release(&data);
  return result;
}

// decode(text) -> (name_bytes, mode, data, status); the package wraps it
// in a Section.
PyObject* decode(PyObject*, PyObject* arg) {
  Py_buffer text;
  if (PyObject_GetBuffer(arg, &text, PyBUF_SIMPLE) != 0) return nullptr;
  zef_decoder d;
  char name[name_size];
  zef_decoder_init(&d, name, sizeof name);
  decode_run run = {
      &d, static_cast<const unsigned char*>(text.buf), size_t(text.len), 0, true, false, false};
  output out = {nullptr, 0, 0};
  int r = decode_into(&run, &out);
  PyBuffer_Release(&text);
  PyObject* result = nullptr;
  if (r >= 0 && !raise_for_result(r) && cut_to(&out.bytes, out.len)) {
    result = Py_BuildValue("(y#kOs)", name, Py_ssize_t(strlen(name)), zef_decoder_mode(&d),
                           out.bytes, status_name(r));
  }
  Py_XDECREF(out.bytes);
  return result;
}

PyObject* name_rules_error() {
  PyErr_SetString(PyExc_ValueError, "rules must be \"posix\", \"dos\" or \"windows\"");
  return nullptr;
}

PyObject* check_name(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"name", "rules", nullptr};
  PyObject* name_obj;
  const char* rules_name = "posix";
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|s:check_name", const_cast<char**>(keywords),
                                   &name_obj, &rules_name))
    return nullptr;
  int rules;
  if (strcmp(rules_name, "posix") == 0)
    rules = ZEF_RULES_POSIX;
  else if (strcmp(rules_name, "dos") == 0)
    rules = ZEF_RULES_DOS;
  else if (strcmp(rules_name, "windows") == 0)
    rules = ZEF_RULES_WINDOWS;
  else
    return name_rules_error();
  // The name as bytes, without the converter's refusal of zero bytes: a zero
  // byte is a control character, which is a reason like any other.
  PyObject* bytes;
  if (PyBytes_Check(name_obj)) {
    Py_INCREF(name_obj);
    bytes = name_obj;
  } else if (PyUnicode_Check(name_obj)) {
    bytes = PyUnicode_EncodeFSDefault(name_obj);
    if (!bytes) return nullptr;
  } else {
    PyErr_Format(PyExc_TypeError, "name must be str or bytes, not %.100s",
                 Py_TYPE(name_obj)->tp_name);
    return nullptr;
  }
  const char* n = PyBytes_AS_STRING(bytes);
  size_t len = size_t(PyBytes_GET_SIZE(bytes));
  int reason = zef_check_name(n, rules);
  // The library reads up to the first zero byte; the rest of the name is
  // still the name's, and at least holds a control character.
  if (strlen(n) != len && reason != ZEF_NAME_OUTSIDE && reason != ZEF_NAME_BAD_RULES)
    reason = ZEF_NAME_CONTROL;
  Py_DECREF(bytes);
  if (reason == ZEF_NAME_BAD_RULES) return name_rules_error();
  if (reason == 0) Py_RETURN_NONE;
  const char* text = zef_name_reason(reason);
  return PyUnicode_FromString(text ? text : "Name refused");
}

PyObject* kernels(PyObject*, PyObject*) {
  return PyUnicode_FromString(zef_kernels());
}

// ---------------------------------------------------------------------
// Encoder

struct encoder_object {
  PyObject_HEAD;
  zef_encoder e;
  PyObject* header; // the header line, until it is written
  size_t held;      // bytes taken that have not filled a line yet
  bool finished;
  bool busy; // a call runs without the GIL
};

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
  size_t size = zef_encode_header(n, mode, nullptr, 0);
  PyObject* header = PyBytes_FromStringAndSize(nullptr, Py_ssize_t(size));
  if (header) zef_encode_header(n, mode, PyBytes_AS_STRING(header), size);
  Py_DECREF(name);
  if (!header) return nullptr;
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
  Py_DECREF(type);
}

size_t header_len(const encoder_object* self) {
  return self->header ? size_t(PyBytes_GET_SIZE(self->header)) : 0;
}

// The header line, if it is still due, at the front of out.
char* put_header(encoder_object* self, char* out) {
  size_t len = header_len(self);
  if (len) memcpy(out, PyBytes_AS_STRING(self->header), len);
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
  size_t size = header_len(self) + lines * ZEF_LINE_CHARS;
  PyObject* result = new_bytes(size);
  if (result) {
    char* out = put_header(self, PyBytes_AS_STRING(result));
    size_t written;
    if (len >= gil_free_min) {
      self->busy = true;
      Py_BEGIN_ALLOW_THREADS;
      written = zef_encode(&self->e, data.buf, len, out);
      Py_END_ALLOW_THREADS;
      self->busy = false;
    } else {
      written = zef_encode(&self->e, data.buf, len, out);
    }
    self->held = (self->held + len) % ZEF_LINE_BYTES;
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
  size_t cap = header_len(self) + ZEF_ENCODE_END_MAX;
  PyObject* result = PyBytes_FromStringAndSize(nullptr, Py_ssize_t(cap));
  if (!result) return nullptr;
  char* start = PyBytes_AS_STRING(result);
  char* out = put_header(self, start);
  out += zef_encode_end(&self->e, out);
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
    {Py_tp_doc, const_cast<char*>(
                    "Encoder(name, mode=0o644)\n--\n\nWrites one section in pieces: the text that "
                    "update() and finish() return, joined, is what encode() returns for all the "
                    "bytes given, however they were cut.")},
    {0, nullptr}};

PyType_Spec encoder_spec = {"zef.Encoder", sizeof(encoder_object), 0, Py_TPFLAGS_DEFAULT,
                            encoder_slots};

// ---------------------------------------------------------------------
// Decoder

struct decoder_object {
  PyObject_HEAD;
  zef_decoder d;
  int result;       // the final result, or ZEF_NEED_INPUT before it
  bool header_seen; // the name and mode are known
  bool busy;        // a call runs without the GIL
  char name[name_size];
};

PyObject* decoder_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  if (!_PyArg_NoKeywords("Decoder", kwargs) || !_PyArg_NoPositional("Decoder", args))
    return nullptr;
  auto* self = reinterpret_cast<decoder_object*>(type->tp_alloc(type, 0));
  if (!self) return nullptr;
  zef_decoder_init(&self->d, self->name, sizeof self->name);
  self->result = ZEF_NEED_INPUT;
  self->header_seen = false;
  self->busy = false;
  return reinterpret_cast<PyObject*>(self);
}

void decoder_dealloc(PyObject* obj) {
  PyTypeObject* type = Py_TYPE(obj);
  type->tp_free(obj);
  Py_DECREF(type);
}

// Decodes text (NULL for the end of the input) and returns the bytes made.
PyObject* decoder_run(decoder_object* self, PyObject* text_obj) {
  if (self->busy) {
    PyErr_SetString(PyExc_RuntimeError, "Decoder is in use by another thread");
    return nullptr;
  }
  if (raise_for_result(self->result)) return nullptr;
  Py_buffer text = {};
  if (text_obj && PyObject_GetBuffer(text_obj, &text, PyBUF_SIMPLE) != 0) return nullptr;
  // After the section the decoder takes nothing: the rest is not read.
  if (is_final(self->result)) {
    if (text_obj) PyBuffer_Release(&text);
    return PyBytes_FromStringAndSize(nullptr, 0);
  }
  decode_run run = {&self->d,
                    static_cast<const unsigned char*>(text.buf),
                    size_t(text.len),
                    0,
                    text_obj == nullptr,
                    false,
                    false};
  output out = {nullptr, 0, 0};
  self->busy = true;
  int r = decode_into(&run, &out);
  self->busy = false;
  if (text_obj) PyBuffer_Release(&text);
  if (run.header) self->header_seen = true;
  if (is_final(r)) self->result = r;
  if (r < 0 || raise_for_result(r) || !cut_to(&out.bytes, out.len)) {
    Py_XDECREF(out.bytes);
    return nullptr;
  }
  return out.bytes;
}

PyObject* decoder_update(PyObject* obj, PyObject* arg) {
  return decoder_run(reinterpret_cast<decoder_object*>(obj), arg);
}

PyObject* decoder_finish(PyObject* obj, PyObject*) {
  return decoder_run(reinterpret_cast<decoder_object*>(obj), nullptr);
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

PyMethodDef decoder_methods[] = {
    {"update", decoder_update, METH_O,
     "update(text) -> bytes\n\nFeeds text (any object with the buffer protocol) and returns the "
     "bytes decoded from it so far. Text after the end of the section is not read."},
    {"finish", decoder_finish, METH_NOARGS,
     "finish() -> bytes\n\nThe input has ended: decodes a last line without a line end and "
     "settles the status."},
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

PyType_Spec decoder_spec = {"zef.Decoder", sizeof(decoder_object), 0, Py_TPFLAGS_DEFAULT,
                            decoder_slots};

// ---------------------------------------------------------------------
// The module

const char encode_doc[] =
    "encode($module, /, data, name, mode=0o644)\n--\n\n"
    "The whole section for the bytes of data (any object with the buffer protocol: bytes,\n"
    "bytearray, memoryview, mmap) under name and mode, with CR LF line ends: byte for byte\n"
    "what zefpack writes for the same name and mode (zefpack writes mode 0o755).\n\n"
    "name is str (encoded as the file system encodes names), bytes or a path. ValueError\n"
    "when the name is empty, holds white space or control characters or is longer than\n"
    "NAME_MAX bytes, or when mode is outside 0 to 0o7777.";

const char decode_doc[] =
    "decode($module, text, /)\n--\n\n"
    "(name_bytes, mode, data, status) of the first section in text; zef.decode wraps it.";

const char check_name_doc[] =
    "check_name($module, /, name, rules=\"posix\")\n--\n\n"
    "Why a header name may not be created below the current directory on a system with the\n"
    "rules given (\"posix\", \"dos\" or \"windows\"), or None when it may: \"Name leads outside\n"
    "the current directory\", \"Name holds control characters\", \"Name of a device\", ...\n"
    "name is str (encoded as the file system encodes names) or bytes. The check reads the\n"
    "spelling only: what is at the name on disk is unpack()'s part.";

const char kernels_doc[] =
    "kernels($module, /)\n--\n\n"
    "The name of the set of line kernels the library chose for this processor (\"scalar\",\n"
    "or a SIMD set such as \"avx2\"); every set gives the same bytes.";

PyMethodDef module_methods[] = {
    {"encode", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(encode)),
     METH_VARARGS | METH_KEYWORDS, encode_doc},
    {"decode", decode, METH_O, decode_doc},
    {"check_name", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(check_name)),
     METH_VARARGS | METH_KEYWORDS, check_name_doc},
    {"kernels", kernels, METH_NOARGS, kernels_doc},
    {nullptr, nullptr, 0, nullptr}};

PyModuleDef module_def = {PyModuleDef_HEAD_INIT,
                          "zef._zef",
                          nullptr,
                          -1,
                          module_methods,
                          nullptr,
                          nullptr,
                          nullptr,
                          nullptr};

bool add_type(PyObject* module, PyType_Spec* type_spec, const char* name) {
  PyObject* type = PyType_FromSpec(type_spec);
  if (!type) return false;
  int failed = PyModule_AddObject(module, name, type);
  if (failed) Py_DECREF(type);
  return !failed;
}

} // namespace

PyMODINIT_FUNC PyInit__zef(void) {
  // The kernel set is chosen on first use; choosing it here, while the
  // import holds the GIL, keeps threads that start at once from racing.
  zef_kernels();
  PyObject* module = PyModule_Create(&module_def);
  if (!module) return nullptr;
  if (!add_type(module, &encoder_spec, "Encoder") || !add_type(module, &decoder_spec, "Decoder") ||
      PyModule_AddIntConstant(module, "NAME_MAX", long(name_size - 1)) != 0 ||
      PyModule_AddStringConstant(module, "version", zef_version()) != 0) {
    Py_DECREF(module);
    return nullptr;
  }
  return module;
}
