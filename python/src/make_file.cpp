// Making the file of a decoded section, through the platform layer's safe
// replace, the one the zefunpack program uses: the bytes go to a temporary
// file beside the name, which takes the name's place only when complete;
// its refusals, the attributes a replaced file hands on and the removal of
// the temporary file when a signal ends the process are the platform's.
//
// The platform replaces one file at a time, so calls from several threads
// take turns. Python's own signal handlers (SIGINT's KeyboardInterrupt) run
// between the pieces written: an exception they raise removes the temporary
// file and goes on up. Signals left to their default action end the process
// through the platform's handler, which removes the temporary file first.
#include <cerrno>
#include <unistd.h>

#include "backend.h"
#include "binding.h"
#include "run_files.h"

namespace {

PyThread_type_lock turn;

// Bytes written between two looks at Python's signals.
constexpr size_t piece = size_t(1) << 20;

// A signal handler raised an exception: no code of the system's or the
// platform's (error_codes.h) has this value.
constexpr int raised = -1;

// Writes n bytes to fd; 0, the system's error code, or raised.
int write_all(int fd, const char* bytes, size_t n) {
  while (n) {
    size_t want = n < piece ? n : piece;
    ssize_t done;
    Py_BEGIN_ALLOW_THREADS;
    done = write(fd, bytes, want);
    Py_END_ALLOW_THREADS;
    int err = done < 0 ? errno : 0;
    if (PyErr_CheckSignals() != 0) return raised;
    if (done < 0 && err != EINTR) return err;
    if (done == 0) return EIO;
    if (done > 0) {
      bytes += done;
      n -= size_t(done);
    }
  }
  return 0;
}

// Makes the file: 0, an error code of the platform's, or raised.
int make(const char* path, const char* bytes, size_t n) {
  int fd;
  if (int err = sys_create_beside(path, &fd)) return err;
  int err = write_all(fd, bytes, n);
  if (err) {
    sys_discard(fd);
    return err;
  }
  return sys_replace(fd);
}

// Waits for the platform's replace, letting other threads run meanwhile.
void take_turn() {
  if (PyThread_acquire_lock(turn, NOWAIT_LOCK)) return;
  Py_BEGIN_ALLOW_THREADS;
  PyThread_acquire_lock(turn, WAIT_LOCK);
  Py_END_ALLOW_THREADS;
}

} // namespace

bool make_file_ready(PyObject*) {
  turn = PyThread_allocate_lock();
  if (!turn) PyErr_NoMemory();
  return turn != nullptr;
}

const char make_file_doc[] =
    "_make_file($module, directory, path, data, overwrite, /)\n--\n\n"
    "Makes the file at path (bytes, beneath the directory at directory, which is opened\n"
    "once and held) holding data, beside it first; with overwrite false an existing file\n"
    "at path is kept. (code, at_directory): code 0, the system's error number, or a\n"
    "negative refusal code (refusal_text gives its text); at_directory when the directory\n"
    "itself failed. zef.unpack calls it after checking the name.";

PyObject* py_make_file(PyObject*, PyObject* args) {
  const char *directory, *path;
  Py_buffer data;
  int overwrite;
  if (!PyArg_ParseTuple(args, "yyy*p:_make_file", &directory, &path, &data, &overwrite))
    return nullptr;
  take_turn();
  int err = sys_set_output_dir(directory);
  bool at_directory = err != 0;
  if (!err) {
    sys_keep_existing_files(!overwrite);
    err = make(path, static_cast<const char*>(data.buf), size_t(data.len));
  }
  PyThread_release_lock(turn);
  PyBuffer_Release(&data);
  if (err == raised) return nullptr;
  return Py_BuildValue("(iO)", err, at_directory ? Py_True : Py_False);
}

const char check_file_doc[] =
    "_check_file($module, directory, path, /)\n--\n\n"
    "What _make_file(directory, path, ...) would fail with, nothing made: (code,\n"
    "at_directory) as _make_file gives them. Within a run (_start_run), a path\n"
    "checked once gives \"Made by this run already\" the next time, as the run would\n"
    "have made it; python -m zef list asks it for each section.";

PyObject* py_check_file(PyObject*, PyObject* args) {
  const char *directory, *path;
  if (!PyArg_ParseTuple(args, "yy:_check_file", &directory, &path)) return nullptr;
  take_turn();
  int err = sys_set_output_dir(directory);
  bool at_directory = err != 0;
  if (!err) err = sys_check_beside(path);
  PyThread_release_lock(turn);
  return Py_BuildValue("(iO)", err, at_directory ? Py_True : Py_False);
}

const char start_run_doc[] =
    "_start_run($module, inputs, /)\n--\n\n"
    "Starts a run of python -m zef, as zefunpack starts one: from now on, in this\n"
    "process, _make_file and _check_file refuse to replace the running program, the\n"
    "files of inputs (paths as bytes) and the files already made.";

PyObject* py_start_run(PyObject*, PyObject* inputs) {
  PyObject* seq = PySequence_Fast(inputs, "inputs must be a sequence of bytes");
  if (!seq) return nullptr;
  Py_ssize_t n = PySequence_Fast_GET_SIZE(seq);
  for (Py_ssize_t k = 0; k < n; ++k)
    if (!PyBytes_Check(PySequence_Fast_GET_ITEM(seq, k))) {
      Py_DECREF(seq);
      PyErr_SetString(PyExc_TypeError, "inputs must be a sequence of bytes");
      return nullptr;
    }
  take_turn();
  start_run_files();
  for (Py_ssize_t k = 0; k < n; ++k)
    note_run_inputs(PyBytes_AS_STRING(PySequence_Fast_GET_ITEM(seq, k)));
  PyThread_release_lock(turn);
  Py_DECREF(seq);
  Py_RETURN_NONE;
}

const char refusal_text_doc[] = "refusal_text($module, code, /)\n--\n\n"
                                "The text of a negative code that _make_file returns.";

PyObject* py_refusal_text(PyObject*, PyObject* arg) {
  long code = PyLong_AsLong(arg);
  if (code == -1 && PyErr_Occurred()) return nullptr;
  return PyUnicode_FromString(refusal_text(int(code)));
}
