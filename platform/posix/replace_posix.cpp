// Replacing a file named by the data: the bytes go to a new temporary file in
// the same directory, which rename(2) puts in place in one step once it is
// complete. Until then the file at the name is untouched, whatever stops the
// run; two runs writing one name leave one whole version or the other.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backend.h"
#include "temp_name.h"

namespace {

// One replacement at a time. The temporary name is written before the file
// is created, so that the signal handler only has to read it.
char target[path_max];
char temp[path_max];
volatile sig_atomic_t temp_exists;
// What the file at the name has, or a new file would get.
mode_t final_mode;
bool keep_owner;
uid_t owner;
gid_t group;

// The signals that end the program in the middle of a run: the temporary
// file goes with them. A signal that the caller ignores stays ignored.
// (A file-size limit is a write error: SIGXFSZ is ignored from the start.)
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
sigset_t ending_set;
mode_t new_file_mode;

// Only async-signal-safe calls: unlink of the prepared name, then the
// signal again with its default action (SA_RESETHAND), which ends the
// program with the status the signal always gives.
extern "C" void remove_temp_and_end(int sig) {
  if (temp_exists) unlink(temp);
  raise(sig);
}

void prepare_once() {
  static bool prepared;
  if (prepared) return;
  prepared = true;
  mode_t mask = umask(0);
  umask(mask);
  new_file_mode = 0666 & ~mask;
  sigemptyset(&ending_set);
  for (int sig : ending_signals)
    sigaddset(&ending_set, sig);
  for (int sig : ending_signals) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction act {};
    act.sa_handler = remove_temp_and_end;
    act.sa_mask = ending_set;
    act.sa_flags = int(SA_RESETHAND | SA_NODEFER);
    sigaction(sig, &act, nullptr);
  }
}

// Holds the ending signals back while the temporary file's existence and
// temp_exists could disagree.
struct signals_held {
  sigset_t before;
};
void hold_signals(signals_held* h) {
  sigprocmask(SIG_BLOCK, &ending_set, &h->before);
}
void release_signals(const signals_held* h) {
  sigprocmask(SIG_SETMASK, &h->before, nullptr);
}

bool copy_into(char* out, const char* text, size_t cap) {
  for (size_t at = 0;; ++at) {
    if (at >= cap) return false;
    out[at] = text[at];
    if (!text[at]) return true;
  }
}

unsigned long long seed() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return ((unsigned long long)getpid() << 32 ^ (unsigned long long)now.tv_nsec ^
          (unsigned long long)now.tv_sec * 0x9E3779B97F4A7C15ull) |
         1;
}

// Creates the temporary file in the directory of target, for the user alone.
int create_temp(int* handle) {
  static unsigned long long state = seed();
  for (int tries = 0; tries < 100; ++tries) {
    if (!temp_path_beside(target, temp, path_max, &state)) return ENAMETOOLONG;
    signals_held held;
    hold_signals(&held);
    int fd;
    do {
      fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    int err = errno;
    if (fd >= 0) temp_exists = 1;
    release_signals(&held);
    if (fd >= 0) {
      *handle = fd;
      return 0;
    }
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

void remove_temp() {
  signals_held held;
  hold_signals(&held);
  unlink(temp);
  temp_exists = 0;
  release_signals(&held);
}

} // namespace

int sys_create_beside(const char* path, int* handle) {
  prepare_once();
  if (!copy_into(target, path, path_max)) return ENAMETOOLONG;
  // The file at the name is looked at, never opened: a link, FIFO, device
  // or socket is refused as by sys_create, and a file that could not be
  // written in place (read-only, a running program, a read-only file
  // system) is refused with the system's reason, as it was.
  struct stat st;
  if (lstat(path, &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return refuse_not_regular;
    if (access(path, W_OK) != 0) return errno;
    // The permission bits, without set-user-ID, set-group-ID and sticky:
    // new contents from a stranger do not inherit privileges.
    final_mode = st.st_mode & 0777;
    keep_owner = st.st_uid != geteuid() || st.st_gid != getegid();
    owner = st.st_uid;
    group = st.st_gid;
  } else if (errno == ENOENT) {
    final_mode = new_file_mode;
    keep_owner = false;
  } else {
    return errno;
  }
  return create_temp(handle);
}

int sys_replace(int handle) {
  int err = 0;
  // The owner only where the system allows it (root; a user may still give
  // the file a group of their own): a refusal costs nothing but the owner.
  if (keep_owner && fchown(handle, owner, group) != 0) (void)fchown(handle, uid_t(-1), group);
  if (fchmod(handle, final_mode) != 0) err = errno;
  if (close(handle) != 0 && errno != EINTR && !err) err = errno;
  if (!err) {
    signals_held held;
    hold_signals(&held);
    if (rename(temp, target) == 0)
      temp_exists = 0;
    else
      err = errno;
    release_signals(&held);
  }
  if (err) remove_temp();
  return err;
}

void sys_discard(int handle) {
  close(handle);
  remove_temp();
}
