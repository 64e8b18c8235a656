// zef._zef: the section codec of zef.h for Python, and the platform's safe
// replace for zef.unpack. Each call is a thin layer over the library's own
// functions: the library does the work, the extension moves buffers in and
// out, and large buffers are worked on without the GIL, so that threads
// scale.
#include <cstring>

#include "binding.h"
#include "error_codes.h"

namespace {

const char check_name_doc[] =
    "check_name($module, /, name, rules=\"posix\")\n--\n\n"
    "Why a header name may not be created below the current directory on a system with the\n"
    "rules given (\"posix\", \"dos\" or \"windows\"), or None when it may: \"Name leads outside\n"
    "the current directory\", \"Name holds control characters\", \"Name of a device\", ...\n"
    "name is str (encoded as the file system encodes names), bytes, a bytes-like object or a\n"
    "path. The check reads the spelling only: what is at the name on disk is unpack()'s part.";

// Used both for an unknown rules string and for a ZEF_NAME_BAD_RULES from name_reason, so both
// give the same message.
PyObject* name_rules_error() {
  PyErr_SetString(PyExc_ValueError, "rules must be \"posix\", \"dos\" or \"windows\"");
  return nullptr;
}

// Maps rules to the library's constants, turns name into bytes, and asks name_reason for a reason
// code: 0 gives None, and any other code gives the library's text for it.
PyObject* check_name(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"name", "rules", nullptr};
  PyObject* name_obj;
  // The default when rules is not passed. The "s" format rejects strings with an embedded NUL, so
  // strcmp sees the whole value.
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
  // Takes the kinds of name the docstring lists and returns a new reference, dropped once
  // name_reason has read it.
  PyObject* bytes = name_as_bytes(name_obj);
  if (!bytes) return nullptr;
  // The length goes with the pointer, so the check does not depend on a NUL terminator.
  int reason = name_reason(PyBytes_AS_STRING(bytes), size_t(PyBytes_GET_SIZE(bytes)), rules);
  Py_DECREF(bytes);
  if (reason == ZEF_NAME_BAD_RULES) return name_rules_error();
  if (reason == 0) Py_RETURN_NONE;
  return PyUnicode_FromString(zef_name_reason(reason));
}

const char kernels_doc[] =
    "kernels($module, /)\n--\n\n"
    "The name of the set of line kernels the library chose for this processor (\"scalar\",\n"
    "or a SIMD set such as \"avx2\"); every set gives the same bytes.";

} // namespace

const char shown_name_doc[] =
    "shown_name($module, name, /)\n--\n\n"
    "name as zefunpack's messages show it: control characters (C0, DEL, and in UTF-8\n"
    "the C1 and bidirectional controls) and bytes 0x80-0x9F outside UTF-8 as \"?\".";

// Uses the same name conversion as check_name. shown_name's result, or NULL with its exception, is
// passed back as it is.
PyObject* py_shown_name(PyObject*, PyObject* arg) {
  PyObject* bytes = name_as_bytes(arg);
  if (!bytes) return nullptr;
  PyObject* shown = shown_name(PyBytes_AS_STRING(bytes), size_t(PyBytes_GET_SIZE(bytes)));
  Py_DECREF(bytes);
  return shown;
}

namespace {

// Returns the set already chosen, since PyInit__zef calls zef_kernels during import.
PyObject* kernels(PyObject*, PyObject*) {
  return PyUnicode_FromString(zef_kernels());
}

// Casts a function with another parameter list (keywords, or unused arguments) to the PyCFunction
// type that PyMethodDef stores. The flags in each entry tell Python which signature to call it
// with.
template <class F> PyCFunction function(F f) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

PyMethodDef module_methods[] = {
    {"encode", function(py_encode), METH_VARARGS | METH_KEYWORDS, encode_doc},
    {"encode_into", function(py_encode_into), METH_VARARGS | METH_KEYWORDS, encode_into_doc},
    {"encoded_size", function(py_encoded_size), METH_VARARGS | METH_KEYWORDS, encoded_size_doc},
    {"decoded_size_max", py_decoded_size_max, METH_O, decoded_size_max_doc},
    {"decode", py_decode, METH_O, decode_doc},
    {"decode_into", function(py_decode_into), METH_VARARGS | METH_KEYWORDS, decode_into_doc},
    {"_section_at", py_section_at, METH_VARARGS, section_at_doc},
    {"_make_file", py_make_file, METH_VARARGS, make_file_doc},
    {"_check_file", py_check_file, METH_VARARGS, check_file_doc},
    {"_start_run", py_start_run, METH_O, start_run_doc},
    {"refusal_text", py_refusal_text, METH_O, refusal_text_doc},
    {"shown_name", py_shown_name, METH_O, shown_name_doc},
    {"check_name", function(check_name), METH_VARARGS | METH_KEYWORDS, check_name_doc},
    {"kernels", kernels, METH_NOARGS, kernels_doc},
    {nullptr, nullptr, 0, nullptr}};

// An m_size of -1 means the module has no per-module state. The replace lock and the run state are
// process globals.
PyModuleDef module_def = {PyModuleDef_HEAD_INIT,
                          "zef._zef",
                          nullptr,
                          -1,
                          module_methods,
                          nullptr,
                          nullptr,
                          nullptr,
                          nullptr};

// PyModule_AddObject takes the reference only when it succeeds, so on failure the type is dropped
// here.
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
  // The chain stops at the first failure, and the module, with whatever was already added to it,
  // is then released.
  if (!add_type(module, &encoder_spec, "Encoder") || !add_type(module, &decoder_spec, "Decoder") ||
      !make_file_ready(module) ||
      PyModule_AddIntConstant(module, "NAME_MAX", long(ZEF_NAME_MAX)) != 0 ||
      PyModule_AddIntConstant(module, "PACK_MODE", long(ZEF_PACK_MODE)) != 0 ||
      PyModule_AddIntConstant(module, "REFUSE_EXISTS", refuse_exists) != 0 ||
      PyModule_AddIntConstant(module, "REFUSE_SAME_FILE", refuse_same_file) != 0 ||
      PyModule_AddIntConstant(module, "REFUSE_TEMP_REPLACED", refuse_temp_replaced) != 0 ||
      PyModule_AddStringConstant(module, "version", zef_version()) != 0) {
    Py_DECREF(module);
    return nullptr;
  }
  return module;
}
