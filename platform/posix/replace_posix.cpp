// Replacing a file named by the data: the bytes go to a new temporary file in
// the same directory, which renameat(2) puts in place in one step once it is
// complete. Until then the file at the name is untouched, whatever stops the
// run; two runs writing one name leave one whole version or the other.
//
// Every step acts on the objects that were checked, never on a name looked
// up again: the directory is opened once, after the checks, and the
// temporary file is created, renamed and removed relative to that handle;
// before the rename the temporary name must still lead to the file this run
// wrote (same device and inode as the descriptor held), so that a file
// another program put at that name is never installed.
#include <cerrno>
#include <csignal>
#include <cstdio> // renameat, nothing of the streams
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#endif

#include "backend.h"
#include "output_dir.h"
#include "temp_name.h"

namespace {

// One replacement at a time. The directory handle and the temporary name
// are set before the file is created, so that the signal handler only has
// to read them.
char target[path_max];
const char* last_name; // target's last component, relative to dir_fd
int dir_fd = -1;
char temp[temp_name_size];
dev_t temp_dev;
ino_t temp_ino;
volatile sig_atomic_t temp_exists;
// The process that created the temporary file: a process forked from it
// meanwhile (a binding's host forks workers) shares the handler and the
// names, but the file is not its own to remove.
pid_t temp_owner;
unsigned long long name_state; // the temporary names' generator, 0 until seeded
// Nothing was at the name at the check: the file is new, and gets what the
// directory gives a new file (the permission bits the umask leaves, or the
// directory's default access list).
bool is_new;
// Else what the checked file has: its permission bits and owner, from the
// check, and its access list and attributes, read through checked_fd, a
// descriptor of that very file opened at the check (-1 when it could not
// be read: then none of them is copied). It gives them only while the name
// still leads to it (checked_dev, checked_ino).
mode_t final_mode;
bool keep_owner;
uid_t owner;
gid_t group;
int checked_fd = -1;
dev_t checked_dev;
ino_t checked_ino;

// Room for the list of a file's extended attribute names and for one
// value: the most the system lets one file have.
char attr_names[65536];
char attr_value[65536];

// The signals whose default action ends the process (SIGKILL and SIGSTOP
// aside, which no program can catch): the temporary file goes with them. A
// signal that the caller ignores stays ignored, and one that already has a
// handler (a sanitizer's) keeps it. The decoder ignores SIGPIPE and the
// backend SIGXFSZ: those are write errors.
constexpr int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};
sigset_t ending_set;

// True when the temporary name leads to the file this run created.
bool temp_is_ours() {
  struct stat st;
  return fstatat(dir_fd, temp, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == temp_dev &&
         st.st_ino == temp_ino;
}

// Only async-signal-safe calls: the prepared name removed relative to the
// held directory, when it is still this run's file and this process made
// it, then the signal again with its default action (SA_RESETHAND), which
// ends the program with the status the signal always gives.
extern "C" void remove_temp_and_end(int sig) {
  if (temp_exists && temp_owner == getpid() && temp_is_ours()) unlinkat(dir_fd, temp, 0);
  raise(sig);
}

void catch_ending_signal(int sig) {
  struct sigaction old;
  if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
  struct sigaction act {};
  act.sa_handler = remove_temp_and_end;
  act.sa_mask = ending_set;
  act.sa_flags = int(SA_RESETHAND | SA_NODEFER);
  sigaction(sig, &act, nullptr);
}

unsigned long long seed() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return ((unsigned long long)getpid() << 32 ^ (unsigned long long)now.tv_nsec ^
          (unsigned long long)now.tv_sec * 0x9E3779B97F4A7C15ull) |
         1;
}

void prepare_once() {
  if (name_state) return;
  name_state = seed();
  sigemptyset(&ending_set);
  for (int sig : ending_signals)
    sigaddset(&ending_set, sig);
  // The real-time signals end the process too.
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    sigaddset(&ending_set, sig);
  for (int sig : ending_signals)
    catch_ending_signal(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    catch_ending_signal(sig);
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

#ifdef O_PATH
constexpr int dir_flags = O_PATH | O_DIRECTORY | O_CLOEXEC; // a directory only searchable too
#else
constexpr int dir_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
// As many links as the system itself follows in one path.
constexpr int links_max = 40;

// Opens name, one component, relative to *fd as a directory, never through
// a link, and moves *fd there. 0, or the system's error.
int step_into(int* fd, const char* name) {
  int next;
  do {
    next = openat(*fd, name, dir_flags | O_NOFOLLOW);
  } while (next < 0 && errno == EINTR);
  if (next < 0) return errno;
  close(*fd);
  *fd = next;
  return 0;
}

// The path still to walk, a link's target put in front of the rest as each
// link is met.
char walk[path_max];
char link_text[path_max];

// Replaces the link name in the directory *fd, met with rest still to walk
// after it, by its target in walk: only a link of the user who runs the
// program or of root is followed; another user's could lead the file
// anywhere that user chose. The link read is the one whose owner was
// checked (the same inode before and after). An absolute target moves *fd
// to the root.
int follow_link(int* fd, const char* name, const char* rest) {
  struct stat before, after;
  if (fstatat(*fd, name, &before, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISLNK(before.st_mode)) return ENOTDIR;
  if (before.st_uid != geteuid() && before.st_uid != 0) return refuse_foreign_link;
  ssize_t n = readlinkat(*fd, name, link_text, sizeof link_text);
  if (n < 0) return errno;
  if (fstatat(*fd, name, &after, AT_SYMLINK_NOFOLLOW) != 0 || after.st_ino != before.st_ino ||
      after.st_dev != before.st_dev || !S_ISLNK(after.st_mode))
    return ELOOP; // changed while read: taken as a loop of links
  size_t rest_len = __builtin_strlen(rest);
  if (size_t(n) + 1 + rest_len >= sizeof walk) return ENAMETOOLONG;
  __builtin_memmove(walk + n + 1, rest, rest_len + 1);
  __builtin_memcpy(walk, link_text, size_t(n));
  walk[n] = '/';
  if (link_text[0] == '/') {
    int root = open("/", dir_flags);
    if (root < 0) return errno;
    close(*fd);
    *fd = root;
  }
  return 0;
}

// Opens the directory of target once, one component at a time from the
// directory the files are made in (the current one unless --directory; the
// header name was checked not to climb out), and points last_name at the
// last component. A link among the directories is
// followed only when it is the user's own or root's: "<name>: Link owned by
// another user" otherwise. Everything after works relative to that handle,
// wherever the directory is moved meanwhile.
int open_target_dir() {
  size_t dir_len = dir_part_len(target);
  last_name = target + dir_len;
  __builtin_memcpy(walk, target, dir_len);
  walk[dir_len] = '\0';
  // A name the user gave may be absolute (a header name never is).
  int fd = walk[0] == '/' ? open("/", dir_flags) : openat(output_dir_fd, ".", dir_flags);
  if (fd < 0) return errno;
  int links = 0;
  for (char* p = walk; *p;) {
    char* end = p;
    while (*end && *end != '/')
      ++end;
    char* rest = *end ? end + 1 : end;
    *end = '\0';
    int err = 0;
    if (*p && !(p[0] == '.' && !p[1])) {
      err = step_into(&fd, p);
      if ((err == ELOOP || err == ENOTDIR) && ++links <= links_max) {
        err = follow_link(&fd, p, rest);
        if (!err) rest = walk;
      }
    }
    if (err) {
      close(fd);
      return err;
    }
    p = rest;
  }
  dir_fd = fd;
  return 0;
}

void close_target_dir() {
  if (dir_fd >= 0) close(dir_fd);
  dir_fd = -1;
  if (checked_fd >= 0) close(checked_fd);
  checked_fd = -1;
}

// True when the process may act on files it does not own as if it did
// (CAP_FOWNER on Linux, which root may lack and another user may hold;
// elsewhere an effective user ID of 0).
bool may_override_owner() {
#ifdef __linux__
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) != 0) return geteuid() == 0;
  return data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER);
#else
  return geteuid() == 0;
#endif
}

// In a sticky directory only the owner of a file or of the directory (or a
// process with the privilege to override that) may rename over the file:
// known now, before anything is written, rather than at the rename after
// the whole section.
bool sticky_forbids(const struct stat& file) {
  struct stat dir;
  if (fstat(dir_fd, &dir) != 0 || !(dir.st_mode & S_ISVTX)) return false;
  uid_t me = geteuid();
  return file.st_uid != me && dir.st_uid != me && !may_override_owner();
}

// The new file takes nothing of the file at the name: it stays for the
// user alone, without an access list.
void give_nothing() {
  final_mode = 0600;
  keep_owner = false;
  if (checked_fd >= 0) close(checked_fd);
  checked_fd = -1;
}

// Opens the file that check_file_at_name found as st, for reading its access
// list and attributes later: never a link, never blocking, and only when the
// name still leads to that very file. Returns false when the name leads to
// another file now (it was swapped since the check): nothing of either is
// to be copied then.
bool open_checked_file(const struct stat& st) {
  int fd;
  do {
    fd = openat(dir_fd, last_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == EACCES || errno == EPERM; // not readable: its bits still count
  struct stat now;
  if (fstat(fd, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
    close(fd);
    return false;
  }
  checked_fd = fd;
  return true;
}

// The file at the name is looked at, never written: a link, FIFO, device or
// socket is refused, and a file that could not be written in place
// (read-only, a running program, a read-only file system) is refused with
// the system's reason, as it was. Notes what the new file is to get.
int check_file_at_name() {
  if (!*last_name) return EISDIR; // "sub/": the directory itself
  struct stat st;
  is_new = false;
  if (fstatat(dir_fd, last_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return errno;
    is_new = true;
    return 0;
  }
  if (keep_existing) return refuse_exists;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return refuse_not_regular;
  if (int refusal = run_file_refusal(file_id{st.st_dev, st.st_ino})) return refusal;
  if (faccessat(dir_fd, last_name, W_OK, 0) != 0) return errno;
  if (sticky_forbids(st)) return EPERM;
  // The permission bits, without set-user-ID, set-group-ID and sticky:
  // new contents from a stranger do not inherit privileges.
  final_mode = st.st_mode & 0777;
  keep_owner = st.st_uid != geteuid() || st.st_gid != getegid();
  owner = st.st_uid;
  group = st.st_gid;
  checked_dev = st.st_dev;
  checked_ino = st.st_ino;
  if (!open_checked_file(st)) give_nothing(); // another file at the name
  return 0;
}

// Creates the temporary file in the held directory and notes its identity.
// A file that replaces another is for the user alone until it has that
// file's permissions; a new file is created as any new file is, so that
// the directory's default access list applies.
int create_temp(int* handle) {
  mode_t mode = is_new ? 0666 : 0600;
  for (int tries = 0; tries < 100; ++tries) {
    temp_name(temp, &name_state);
    signals_held held;
    hold_signals(&held);
    int fd;
    do {
      fd = openat(dir_fd, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    int err = errno;
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) != 0) { // cannot happen on a descriptor just opened
      err = errno;
      unlinkat(dir_fd, temp, 0);
      close(fd);
      fd = -1;
    }
    if (fd >= 0) {
      temp_dev = st.st_dev;
      temp_ino = st.st_ino;
      temp_owner = getpid();
      temp_exists = 1;
    }
    release_signals(&held);
    if (fd >= 0) {
      *handle = fd;
      return 0;
    }
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

// Removes the temporary file, but never a file that another program put at
// its name, and lets the directory go.
void remove_temp() {
  signals_held held;
  hold_signals(&held);
  if (temp_exists && temp_is_ours()) unlinkat(dir_fd, temp, 0);
  temp_exists = 0;
  close_target_dir();
  release_signals(&held);
}

constexpr char access_list[] = "system.posix_acl_access";

bool attribute_kept(const char* name) {
  const char user[] = "user.";
  return __builtin_strncmp(name, user, sizeof user - 1) == 0 ||
         __builtin_strcmp(name, access_list) == 0;
}

// The user's extended attributes and the access control list of the checked
// file go to the new file, while it is still the user's own. An access list
// that the temporary file took from the directory's default goes unless the
// checked file had one: nobody gains access that the old file did not give.
// Whatever cannot be read or set (another owner's attributes, a file system
// without them) is left behind: the file is made all the same.
void copy_attributes(int to) {
  bool had_list = false;
  ssize_t listed = checked_fd >= 0 ? flistxattr(checked_fd, attr_names, sizeof attr_names) : -1;
  for (ssize_t at = 0; at < listed; at += ssize_t(__builtin_strlen(attr_names + at)) + 1) {
    const char* name = attr_names + at;
    if (!attribute_kept(name)) continue;
    ssize_t len = fgetxattr(checked_fd, name, attr_value, sizeof attr_value);
    if (len < 0) continue;
    bool set = fsetxattr(to, name, attr_value, size_t(len), 0) == 0;
    had_list |= set && __builtin_strcmp(name, access_list) == 0;
  }
  if (!had_list) (void)fremovexattr(to, access_list);
}

// Holds the directory of path and checks what is at the name.
int open_and_check(const char* path) {
  if (!copy_into(target, path, path_max)) return ENAMETOOLONG;
  int err = open_target_dir();
  if (!err) err = check_file_at_name();
  return err;
}

// Puts the temporary file at the name: over the file there, or, where
// existing files are kept, only while nothing is there (a file that
// appeared since the check stays).
int rename_temp() {
  if (!keep_existing) return renameat(dir_fd, temp, dir_fd, last_name) == 0 ? 0 : errno;
#ifdef RENAME_NOREPLACE
  if (renameat2(dir_fd, temp, dir_fd, last_name, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno == EEXIST ? refuse_exists : errno;
#endif
  // A second name for the file, made only where none is, then the
  // temporary one removed.
  if (linkat(dir_fd, temp, dir_fd, last_name, 0) != 0)
    return errno == EEXIST ? refuse_exists : errno;
  unlinkat(dir_fd, temp, 0);
  return 0;
}

} // namespace

int sys_create_beside(const char* path, int* handle) {
  prepare_once();
  int err = open_and_check(path);
  if (!err) err = create_temp(handle);
  if (err) close_target_dir();
  return err;
}

int sys_check_beside(const char* path) {
  int err = open_and_check(path);
  if (!err) err = note_listed(dir_fd, last_name);
  close_target_dir();
  return err;
}

int sys_replace(int handle) {
  int err = 0;
  if (!is_new) {
    // Another file took the name during the decode (another program's,
    // another run's): the new file takes nothing from either.
    struct stat now;
    if (fstatat(dir_fd, last_name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != checked_dev ||
        now.st_ino != checked_ino)
      give_nothing();
    copy_attributes(handle);
    // The owner only where the system allows it (root; a user may still
    // give the file a group of their own): a refusal costs nothing but the
    // owner.
    bool owner_given =
        !keep_owner || fchown(handle, owner, group) == 0 || fchown(handle, uid_t(-1), group) == 0;
    (void)owner_given;
    if (fchmod(handle, final_mode) != 0) err = errno;
  }
  // The file stays open until the rename, so that its inode cannot be
  // freed and given to another file that the identity check would take
  // for it; the close before reports what a network file system could not
  // write.
  int held_open = fcntl(handle, F_DUPFD_CLOEXEC, 3);
  if (held_open < 0 && !err) err = errno;
  if (close(handle) != 0 && errno != EINTR && !err) err = errno;
  if (!err) {
    signals_held held;
    hold_signals(&held);
    if (!temp_is_ours()) {
      // Another program's file is at the temporary name: it is left alone.
      err = refuse_temp_replaced;
      temp_exists = 0;
    } else if (!(err = rename_temp())) {
      temp_exists = 0;
      note_run_made(file_id{temp_dev, temp_ino});
    }
    release_signals(&held);
  }
  remove_temp();
  if (held_open >= 0) close(held_open);
  return err;
}

void sys_discard(int handle) {
  remove_temp();
  close(handle);
}

namespace {

// Where the links at path lead, in out (path_max bytes): the user's own
// links are followed as any program that writes through them does, so that
// the file replaced is the one they lead to and the links stay links. The
// walk ends at a name that is no link, or at which nothing is (the file is
// made there, as writing through a dangling link makes it).
int follow_links(const char* path, char* out) {
  if (!copy_into(out, path, path_max)) return ENAMETOOLONG;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    char link[path_max];
    ssize_t n = readlink(out, link, sizeof link);
    if (n < 0) return errno;
    if (size_t(n) == sizeof link) return ENAMETOOLONG;
    link[n] = '\0';
    // A relative link is read from the directory the link is in.
    size_t dir = link[0] == '/' ? 0 : dir_part_len(out);
    if (dir + size_t(n) >= path_max) return ENAMETOOLONG;
    memcpy(out + dir, link, size_t(n) + 1); // the C library's, checked against out's size
  }
  return ELOOP;
}

} // namespace

int sys_create_beside_named(const char* path, int* handle) {
  char resolved[path_max];
  if (int err = follow_links(path, resolved)) return err;
  return sys_create_beside(resolved, handle);
}
