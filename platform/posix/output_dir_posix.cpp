// The directory the decoded files are made beneath, held by descriptor:
// opened once, the links on its path followed as any open of a name the
// user typed, and from then on reached only through the descriptor.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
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

namespace {

// The names a listing found free to make, by the identity of their
// directory and their last component as the system takes it (bytes): a run
// would make each, and refuse a later section of the same name as made by
// this run already.
struct listed_name {
  dev_t dev;
  ino_t ino;
  char name[find_name_max];
};
listed_name listed[1024];
size_t listed_count;

} // namespace

int note_listed(int dir, const char* name) {
  struct stat st;
  if (fstat(dir, &st) != 0) return errno;
  for (size_t k = 0; k < listed_count; ++k)
    if (listed[k].dev == st.st_dev && listed[k].ino == st.st_ino &&
        __builtin_strcmp(listed[k].name, name) == 0)
      return refuse_made_by_run;
  size_t len = __builtin_strlen(name);
  if (listed_count == sizeof listed / sizeof listed[0] || len >= find_name_max)
    return refuse_run_files_full;
  listed_name& l = listed[listed_count++];
  l.dev = st.st_dev;
  l.ino = st.st_ino;
  __builtin_memcpy(l.name, name, len + 1);
  return 0;
}

void sys_keep_existing_files(bool keep) {
  keep_existing = keep;
}
