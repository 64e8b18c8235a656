// What the parts of the extension zef._zef share: how Python objects become
// the library's text, names and modes, and how the library's results become
// Python's values and errors.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "zef.h"

// Room for the longest header name, its terminating zero included: the
// library's limit for every encoder and decoder.
constexpr size_t name_size = ZEF_NAME_MAX + 1;

// Below this many bytes the work is shorter than handing the GIL over.
constexpr size_t gil_free_min = 64 * 1024;

// Text to decode: any object with the buffer protocol, or a str of ASCII
// characters alone (its characters are its bytes). Fills view as
// PyObject_GetBuffer does; release it with PyBuffer_Release. False with an
// exception set.
bool get_text(PyObject* obj, Py_buffer* view);

// A name as bytes: str (encoded as the file system encodes names, surrogate
// escapes back to their bytes), bytes, any other object with the buffer
// protocol, or an os.PathLike. A new reference, or NULL with an exception.
PyObject* name_as_bytes(PyObject* obj);

// The library's reason (zef_check_name) against a name of len bytes, zero
// bytes included, which the library would take for its end: it judges the
// name with each of them as another control character.
int name_reason(const char* name, size_t len, int rules);

// A name as messages show it (zef_shown_name: control characters as "?"),
// as str; bytes that are not UTF-8 as backslash escapes.
PyObject* shown_name(const char* name, size_t len);

// A header name for the encoder, as name_as_bytes gives it, refused with
// ValueError ("<shown name>: <the library's reason>") when a decoder would
// not take it.
PyObject* encoder_name(PyObject* obj);

// The mode written on the header line: an integer from 0 to 0o7777. obj may
// be NULL (the default stays).
bool header_mode(PyObject* obj, unsigned* mode);

// "complete", "no_end", "short" or "no_begin" for a final result, else NULL.
const char* status_name(int result);
bool is_final(int result);

// The header names the decoder will not hand out (name: what the decoder
// read of it), as a ValueError with the library's text, and a final result
// that is no status as a SystemError; false (nothing raised) for every other
// result.
bool raise_for_result(int result, const char* name);

// A new bytes object of size bytes, not yet filled; a large one asked to
// come in huge pages where the system offers them.
PyObject* new_bytes(size_t size);
// Cuts a fresh bytes object (refcount 1) to len bytes in place.
bool cut_to(PyObject** bytes, size_t len);

// A decoded section as the package's Section takes it: (name_bytes, mode,
// data, status, size); data may be None (decode_into).
PyObject* section_tuple(const char* name, const zef_decoder* d, PyObject* data, int result,
                        size_t size);

// Types and calls of the other parts, for the module's table.
extern PyType_Spec encoder_spec;
extern PyType_Spec decoder_spec;
PyObject* py_encode(PyObject*, PyObject* args, PyObject* kwargs);
PyObject* py_encode_into(PyObject*, PyObject* args, PyObject* kwargs);
PyObject* py_encoded_size(PyObject*, PyObject* args, PyObject* kwargs);
PyObject* py_decoded_size_max(PyObject*, PyObject* arg);
PyObject* py_decode(PyObject*, PyObject* arg);
PyObject* py_decode_into(PyObject*, PyObject* args, PyObject* kwargs);
PyObject* py_section_at(PyObject*, PyObject* args);
PyObject* py_make_file(PyObject*, PyObject* args);
PyObject* py_check_file(PyObject*, PyObject* args);
PyObject* py_start_run(PyObject*, PyObject* inputs);
PyObject* py_refusal_text(PyObject*, PyObject* arg);
PyObject* py_shown_name(PyObject*, PyObject* arg);
bool make_file_ready(PyObject* module);

extern const char encode_doc[], encode_into_doc[], encoded_size_doc[], decoded_size_max_doc[],
    decode_doc[], decode_into_doc[], section_at_doc[], make_file_doc[], check_file_doc[],
    start_run_doc[], refusal_text_doc[], shown_name_doc[];
