// POSIX backend: plain system calls.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backend.h"
#include "exit_status.h"
#include "output_dir.h"
#include "zef.h"

// Files past 2 GiB on 32-bit processors too (backend.cmake asks for 64-bit
// offsets): without them open and fstat fail on such files.
static_assert(sizeof(off_t) == 8, "the POSIX backend needs 64-bit file offsets");

namespace {

// A program started with standard input, output or error closed would hand
// that descriptor to the first file it opens: a message meant for standard
// error would land in the decoded file, a section in the input. So before
// main, each closed one of the three is opened on the null device. A closed
// standard input reads as empty; standard output and error are opened for
// reading only, so that writing them still fails with "Bad file descriptor"
// as the closed descriptor would: a section written to a closed standard
// output is not lost in silence. When not even that can be opened, nothing
// is safe to write anywhere: the run stops as when an input cannot be read.
[[gnu::constructor, gnu::used]] void open_missing_standard_handles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int got = open("/dev/null", fd == 0 ? O_RDWR : O_RDONLY);
    if (got < 0) _exit(status_input_error);
    if (got != fd) { // cannot happen while fd is the lowest free descriptor
      if (dup2(got, fd) < 0) _exit(status_input_error);
      close(got);
    }
  }
}

// A file-size limit (ulimit -f) would otherwise kill the program in the
// middle of a write, leaving a cut file and the rest of the run undone; with
// the signal ignored the write fails with "File too large", which is
// reported like any other write error.
[[gnu::constructor, gnu::used]] void ignore_file_size_signal() {
  signal(SIGXFSZ, SIG_IGN);
}

// ZEF_KERNELS names the set of line kernels to use, for tests and for
// comparing speeds; unset, unknown or unusable, the widest set the processor
// runs. The library reads no environment, so the programs pass it on. A set
// that is refused is passed over without a word: every set gives the same
// bytes, so the programs work as if the variable were not set.
[[gnu::constructor, gnu::used]] void force_kernels_from_environment() {
  if (const char* name = std::getenv("ZEF_KERNELS")) (void)zef_force_kernels(name);
}

} // namespace

// A directory opens for reading on POSIX but gives no bytes: it is refused
// here, so that the programs learn it before they create any output.
int sys_open_read(const char* path, int* handle) {
  int fd;
  do {
    fd = open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return EISDIR;
  }
  *handle = fd;
  return 0;
}

int sys_create_any(const char* path, int* handle) {
  int fd;
  do {
    fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  *handle = fd;
  return 0;
}

int sys_close(int handle) {
  return close(handle) == 0 || errno == EINTR ? 0 : errno;
}

int sys_read(int handle, void* dst, size_t n, size_t* done) {
  for (;;) {
    ssize_t r = read(handle, dst, n);
    if (r >= 0) {
      *done = size_t(r);
      return 0;
    }
    if (errno != EINTR) {
      *done = 0;
      return errno;
    }
  }
}

int sys_write(int handle, const void* src, size_t n, size_t* done) {
  for (;;) {
    ssize_t r = write(handle, src, n);
    if (r >= 0) {
      *done = size_t(r);
      return r == 0 && n != 0 ? EIO : 0;
    }
    if (errno != EINTR) {
      *done = 0;
      return errno;
    }
  }
}

const char* sys_error_text(int err) {
  return strerror(err);
}

// The bytes of a name are the file's name.
const char* sys_shown_name(const char* name, char*, size_t) {
  return name;
}

// path is a name from the data, taken where the files are made.
bool sys_same_file(int handle, const char* path) {
  struct stat a, b;
  if (fstat(handle, &a) != 0 || !S_ISREG(a.st_mode) || fstatat(output_dir_fd, path, &b, 0) != 0)
    return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool sys_same_regular_file(int a, int b) {
  struct stat sa, sb;
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0 || !S_ISREG(sa.st_mode)) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool sys_file_id(const char* path, file_id* id) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *id = file_id{st.st_dev, st.st_ino};
  return true;
}

// The file the system started, whatever name or link it was started by
// (Linux, and the emulators that run programs of other processors, show it
// as /proc/self/exe).
bool sys_program_id(file_id* id) {
  return sys_file_id("/proc/self/exe", id);
}

bool sys_is_terminal(int handle) {
  return isatty(handle) == 1;
}

// A write to such a pipe then fails with EPIPE.
void sys_keep_running_on_broken_pipe() {
  signal(SIGPIPE, SIG_IGN);
}

void sys_exit(int status) {
  _exit(status);
}

int error_is_directory() {
  return EISDIR;
}
int error_name_too_long() {
  return ENAMETOOLONG;
}
