// The one-shot encoding calls: a whole section into new memory or the
// caller's, and its exact size.
#include "binding.h"

namespace {

// The parsed arguments of a one-shot encode: the name checked, the mode in
// range, the data's buffer held.
struct encode_args {
  // Held from parsing (y*) until release, so data.buf stays valid while encode_all runs without
  // the GIL.
  Py_buffer data;
  // The new reference that encoder_name returns, dropped by release; it stays NULL when the mode
  // is refused first, which release allows.
  PyObject* name; // bytes
  unsigned mode;
};

// Fills a's mode and name from the call's arguments, or returns false with an exception set. The
// mode is read first, so a bad mode is reported even when the name is bad too.
bool take_name_and_mode(PyObject* name_obj, PyObject* mode_obj, encode_args* a) {
  // Set before header_mode runs, so a->mode holds 0644 unless header_mode writes another value.
  a->mode = 0644;
  if (!header_mode(mode_obj, &a->mode)) return false;
  a->name = encoder_name(name_obj);
  return a->name != nullptr;
}

// Undoes what parsing and take_name_and_mode took. A NULL name is skipped, for calls whose mode
// was refused.
void release(encode_args* a) {
  Py_XDECREF(a->name);
  PyBuffer_Release(&a->data);
}

// The section's size, from the library; OverflowError when it does not fit.
size_t section_size(const encode_args& a, size_t n) {
  // The library measures the section from the name, the mode and the data length alone, so
  // encoded_size can answer for n bytes without any data.
  size_t size = zef_encoded_size(PyBytes_AS_STRING(a.name), a.mode, n);
  // A library result of 0 counts as a failure too. The upper bound keeps the size usable as a
  // Py_ssize_t for bytes objects and buffer lengths.
  if (size == 0 || size > size_t(PY_SSIZE_T_MAX))
    PyErr_SetString(PyExc_OverflowError, "the section's size does not fit in memory's sizes");
  // 0 is the failure value: callers test size before using it, and the exception for it was set
  // above.
  return size > size_t(PY_SSIZE_T_MAX) ? 0 : size;
}

// zef_encode_all, without the GIL when the data are large.
size_t encode_all(const encode_args& a, char* out, size_t cap) {
  const char* name = PyBytes_AS_STRING(a.name);
  size_t n = size_t(a.data.len);
  // Small inputs run with the GIL held, and only large ones release it so that other threads can
  // run. The name and both buffers stay valid without the GIL because a holds references to them.
  if (n < gil_free_min) return zef_encode_all(name, a.mode, a.data.buf, n, out, cap);
  size_t written;
  Py_BEGIN_ALLOW_THREADS;
  written = zef_encode_all(name, a.mode, a.data.buf, n, out, cap);
  Py_END_ALLOW_THREADS;
  return written;
}

} // namespace

// The calls that take a mode have no text signature: help() would show its
// default as 420 rather than 0o644.
const char encode_doc[] =
    "encode(data, name, mode=0o644) -> bytes\n\n"
    "The whole section for the bytes of data (any object with the buffer protocol: bytes,\n"
    "bytearray, memoryview, mmap) under name and mode, with CR LF line ends: byte for byte\n"
    "what zefpack writes for the same name and mode (zefpack writes mode 0o755).\n\n"
    "name is str (encoded as the file system encodes names), bytes or a path. ValueError\n"
    "with the reason when no decoder would take the name, or when mode is outside 0 to\n"
    "0o7777.";

PyObject* py_encode(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"data", "name", "mode", nullptr};
  // Zeroed so that release finds a NULL name when header_mode refuses the mode before any name is
  // made.
  encode_args a = {};
  PyObject *name_obj, *mode_obj = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*O|O:encode", const_cast<char**>(keywords),
                                   &a.data, &name_obj, &mode_obj))
    return nullptr;
  PyObject* result = nullptr;
  // A size of 0 means an exception is already set, from the name, the mode or section_size, and
  // the encode is skipped.
  size_t size =
      take_name_and_mode(name_obj, mode_obj, &a) ? section_size(a, size_t(a.data.len)) : 0;
  // The bytes object is made at the measured size, and the encoder is given that size as its cap.
  if (size) result = new_bytes(size);
  // A written count other than the measured size would leave the object partly filled, so it is
  // dropped and a SystemError is raised instead.
  if (result && encode_all(a, PyBytes_AS_STRING(result), size) != size) {
    Py_CLEAR(result);
    PyErr_SetString(PyExc_SystemError, "the encoder wrote another size than it measured");
  }
  // Runs on every path after parsing, whether the call succeeded or failed.
  release(&a);
  return result;
}

const char encode_into_doc[] =
    "encode_into(data, name, out, mode=0o644) -> int\n\n"
    "Writes the section that encode() returns to the start of out (any writable object\n"
    "with the buffer protocol: bytearray, memoryview, mmap, a NumPy array) and returns\n"
    "the number of bytes written, encoded_size(len(data), name, mode). ValueError when\n"
    "out is smaller: nothing is written then.";

PyObject* py_encode_into(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"data", "name", "out", "mode", nullptr};
  encode_args a = {};
  PyObject *name_obj, *mode_obj = nullptr;
  Py_buffer out;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*Ow*|O:encode_into",
                                   const_cast<char**>(keywords), &a.data, &name_obj, &out,
                                   &mode_obj))
    return nullptr;
  PyObject* result = nullptr;
  size_t size =
      take_name_and_mode(name_obj, mode_obj, &a) ? section_size(a, size_t(a.data.len)) : 0;
  // Checked before writing, so a short out is left unchanged. For example, an out of 100 bytes and
  // a section of 120 give "out holds 100 bytes; the section needs 120".
  if (size && size > size_t(out.len)) {
    PyErr_Format(PyExc_ValueError, "out holds %zd bytes; the section needs %zu", out.len, size);
  } else if (size) {
    // The cap is all of out, which may be larger than size, but the count written must still equal
    // size.
    if (encode_all(a, static_cast<char*>(out.buf), size_t(out.len)) == size)
      result = PyLong_FromSize_t(size);
    else
      PyErr_SetString(PyExc_SystemError, "the encoder wrote another size than it measured");
  }
  // out, held by w* since parsing, is released on every path, as are data and name.
  PyBuffer_Release(&out);
  release(&a);
  return result;
}

const char encoded_size_doc[] =
    "encoded_size(n, name, mode=0o644) -> int\n\n"
    "The exact size in bytes of the section that encode() writes for n bytes under name\n"
    "and mode: the room encode_into needs. ValueError for a name encode() refuses.";

PyObject* py_encoded_size(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"n", "name", "mode", nullptr};
  encode_args a = {};
  Py_ssize_t n;
  PyObject *name_obj, *mode_obj = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "nO|O:encoded_size", const_cast<char**>(keywords),
                                   &n, &name_obj, &mode_obj))
    return nullptr;
  // Refused here because the size_t conversion below would turn -1 into a huge count.
  if (n < 0) {
    PyErr_SetString(PyExc_ValueError, "n must not be negative");
    return nullptr;
  }
  // This call parses no data buffer, so only the name is dropped, without release.
  size_t size = take_name_and_mode(name_obj, mode_obj, &a) ? section_size(a, size_t(n)) : 0;
  Py_XDECREF(a.name);
  return size ? PyLong_FromSize_t(size) : nullptr;
}
