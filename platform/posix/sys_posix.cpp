// POSIX backend: plain system calls.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "stream.h"
#include "sys.h"

int sys_open_read(const char* path, int* handle) {
  int fd;
  do {
    fd = open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  *handle = fd;
  return 0;
}

int sys_create(const char* path, int* handle) {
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

bool sys_same_file(int handle, const char* path) {
  struct stat a, b;
  if (fstat(handle, &a) != 0 || stat(path, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void sys_exit(int status) {
  _exit(status);
}

int error_no_such_file() {
  return ENOENT;
}
int error_is_directory() {
  return EISDIR;
}
int error_name_too_long() {
  return ENAMETOOLONG;
}

// The user's own output: a terminal, a pipe or a device is written to as he
// asked.
int sys_create_any(const char* path, int* handle) {
  int fd;
  do {
    fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  *handle = fd;
  return 0;
}
