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

namespace {

// A copy of a name with every zero byte as 0x01, for the library's calls;
// a name longer than the copy's room is cut, and still longer than any the
// library takes.
void name_copy(const char* name, size_t len, char (&copy)[name_size + 1]) {
  if (len > name_size) len = name_size;
  for (size_t at = 0; at < len; ++at)
    copy[at] = name[at] ? name[at] : '\x01';
  copy[len] = '\0';
}

} // namespace

int name_reason(const char* name, size_t len, int rules) {
  char copy[name_size + 1];
  name_copy(name, len, copy);
  return zef_check_name(copy, rules);
}

PyObject* shown_name(const char* name, size_t len) {
  char copy[name_size + 1], shown[name_size + 1];
  name_copy(name, len, copy);
  zef_shown_name(copy, ZEF_RULES_POSIX, shown, sizeof shown);
  return PyUnicode_DecodeUTF8(shown, Py_ssize_t(strlen(shown)), "backslashreplace");
}

PyObject* encoder_name(PyObject* obj) {
  PyObject* bytes = name_as_bytes(obj);
  if (!bytes) return nullptr;
  const char* name = PyBytes_AS_STRING(bytes);
  size_t len = size_t(PyBytes_GET_SIZE(bytes));
  int reason = name_reason(name, len, ZEF_RULES_ENCODE);
  if (reason == 0) return bytes;
  if (PyObject* shown = shown_name(name, len)) {
    PyErr_Format(PyExc_ValueError, "%U: %s", shown, zef_name_reason(reason));
    Py_DECREF(shown);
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

bool raise_for_result(int result, const char* name) {
  if (result == ZEF_NAME_TOO_LONG || result == ZEF_NAME_WITH_ZERO) {
    // "<name>: <why>", as the programs say it.
    if (PyObject* shown = shown_name(name, strlen(name))) {
      PyErr_Format(PyExc_ValueError, "%U: %s", shown, zef_result_text(result));
      Py_DECREF(shown);
    }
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
