// The conversions every part of the extension shares.
#include "binding.h"

#include <cstring>
#if defined(__linux__)
#include <sys/mman.h>
#endif

bool get_text(PyObject* obj, Py_buffer* view) {
  if (!PyUnicode_Check(obj)) return PyObject_GetBuffer(obj, view, PyBUF_SIMPLE) == 0;
  // As binascii takes text: a str of ASCII characters, which are stored one
  // byte each, read in place.
  if (PyUnicode_READY(obj) != 0) return false;
  if (!PyUnicode_IS_ASCII(obj)) {
    PyErr_SetString(PyExc_ValueError, "string argument should contain only ASCII characters");
    return false;
  }
  return PyBuffer_FillInfo(view, obj, PyUnicode_DATA(obj), PyUnicode_GET_LENGTH(obj), 1,
                           PyBUF_SIMPLE) == 0;
}

PyObject* name_as_bytes(PyObject* obj) {
  if (PyBytes_Check(obj)) {
    Py_INCREF(obj);
    return obj;
  }
  if (PyUnicode_Check(obj)) return PyUnicode_EncodeFSDefault(obj);
  if (PyObject_CheckBuffer(obj)) return PyBytes_FromObject(obj);
  // A path: its str or bytes, converted as above.
  PyObject* path = PyOS_FSPath(obj);
  if (!path) {
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError,
                 "name must be str, bytes, a bytes-like object or os.PathLike, not %.100s",
                 Py_TYPE(obj)->tp_name);
    return nullptr;
  }
  PyObject* bytes = name_as_bytes(path);
  Py_DECREF(path);
  return bytes;
}

PyObject* encoder_name(PyObject* obj) {
  PyObject* bytes = name_as_bytes(obj);
  if (!bytes) return nullptr;
  if (size_t(PyBytes_GET_SIZE(bytes)) >= name_size) {
    PyErr_Format(PyExc_ValueError, "name is longer than %d bytes", int(name_size - 1));
  } else if (strlen(PyBytes_AS_STRING(bytes)) != size_t(PyBytes_GET_SIZE(bytes)) ||
             !zef_name_ok(PyBytes_AS_STRING(bytes))) {
    PyErr_SetString(PyExc_ValueError,
                    "name may not be empty or hold white space or control characters");
  } else {
    return bytes;
  }
  Py_DECREF(bytes);
  return nullptr;
}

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

bool raise_for_result(int result) {
  if (result == ZEF_NAME_TOO_LONG || result == ZEF_NAME_WITH_ZERO) {
    PyErr_Format(PyExc_ValueError, "name on the header line: %s", zef_result_text(result));
    return true;
  }
  // A final result without a status (a decoder state the library refused)
  // cannot happen with the library built in; it is an error all the same.
  if (is_final(result) && !status_name(result)) {
    PyErr_Format(PyExc_SystemError, "the decoder ended: %s", zef_result_text(result));
    return true;
  }
  return false;
}

PyObject* new_bytes(size_t size) {
  if (size > size_t(PY_SSIZE_T_MAX)) return PyErr_NoMemory();
  PyObject* bytes = PyBytes_FromStringAndSize(nullptr, Py_ssize_t(size));
#if defined(MADV_HUGEPAGE)
  // Fresh memory is touched a small page at a time, which costs as much as
  // the codec itself.
  constexpr uintptr_t huge = uintptr_t(2) << 20;
  if (bytes && size >= 2 * huge) {
    uintptr_t start = reinterpret_cast<uintptr_t>(PyBytes_AS_STRING(bytes));
    uintptr_t first = (start + huge - 1) & ~(huge - 1), end = (start + size) & ~(huge - 1);
    if (end > first) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  }
#endif
  return bytes;
}

bool cut_to(PyObject** bytes, size_t len) {
  return _PyBytes_Resize(bytes, Py_ssize_t(len)) == 0;
}

PyObject* section_tuple(const char* name, const zef_decoder* d, PyObject* data, int result,
                        size_t size) {
  return Py_BuildValue("(y#kOsn)", name, Py_ssize_t(strlen(name)),
                       result == ZEF_NO_BEGIN ? 0ul : zef_decoder_mode(d), data,
                       status_name(result), Py_ssize_t(size));
}
