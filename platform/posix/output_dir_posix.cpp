// The directory the decoded files are made beneath, held by descriptor:
// opened once, the links on its path followed as any open of a name the
// user typed, and from then on reached only through the descriptor.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "backend.h"
#include "output_dir.h"

int output_dir_fd = AT_FDCWD;
bool keep_existing;

int sys_set_output_dir(const char* path) {
#ifdef O_PATH
  constexpr int dir_flags = O_PATH | O_DIRECTORY | O_CLOEXEC; // a directory only searchable too
#else
  constexpr int dir_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
  int fd;
  do {
    fd = open(path, dir_flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  if (output_dir_fd >= 0) close(output_dir_fd);
  output_dir_fd = fd;
  return 0;
}

void sys_keep_existing_files(bool keep) {
  keep_existing = keep;
}
