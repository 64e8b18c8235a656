/*
 * Starts test programs as child processes with standard streams sent to files or caller
 * descriptors, then reaps them and reads back what they wrote. start_program builds arguments,
 * environment and user ids before fork, so the child only makes system calls before execve.
 * finish_program waits, turns the wait status into one number, reads the captured files and frees
 * the record that start_program allocated. Sanitizer options are made to exit with a reserved
 * status, which finish_program turns into an exception. snapshot and the file helpers let tests
 * compare directory contents.
 */
#include "run_program.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

temp_dir::temp_dir() {
  std::string tmpl = (fs::temp_directory_path() / "zeftest.XXXXXX").string();
  // mkdtemp overwrites the XXXXXX in tmpl's own buffer with the name it created.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path = tmpl;
}

temp_dir::~temp_dir() {
  std::error_code ec;
  // Tests may leave read-only directories behind; open them up first.
  for (auto& e : fs::recursive_directory_iterator(path, ec))
    if (e.is_directory(ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path, ec);
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

bool file_exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  // A fixed seed gives the same bytes every run; each byte is the low 8 bits of one generator
  // output.
  for (auto& c : s)
    c = char(rng() & 0xFF);
  return s;
}

namespace {

// Sanitizer findings end the program with this status, which no program
// of ours uses, so that they cannot pass for an expected failure.
constexpr int sanitizer_status = 86;

std::string with_exitcode(const char* var) {
  const char* old = getenv(var);
  std::string v = std::string(var) + "=";
  // Existing options are kept, e.g. "detect_leaks=0" becomes
  // "ASAN_OPTIONS=detect_leaks=0:exitcode=86".
  if (old && *old) v += std::string(old) + ":";
  return v + "exitcode=" + std::to_string(sanitizer_status);
}

// The environment of the child, built before fork: the child of a process
// with threads may only make system calls.
std::vector<std::string> child_environment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (strncmp(*e, "ASAN_OPTIONS=", 13) && strncmp(*e, "UBSAN_OPTIONS=", 14)) env.push_back(*e);
  env.push_back(with_exitcode("ASAN_OPTIONS"));
  env.push_back(with_exitcode("UBSAN_OPTIONS"));
  return env;
}

// Switches to nobody when running as root; an ordinary user is already
// unprivileged. Returns false when the switch fails.
bool drop_privileges(uid_t uid, gid_t gid) {
  if (geteuid() != 0) return true;
  // Groups first, then gid, then uid: once uid is no longer root, groups and gid could not be
  // changed.
  return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0;
}

struct nobody_ids {
  uid_t uid = 0;
  gid_t gid = 0;
  bool found = false;
};

nobody_ids nobody() {
  nobody_ids ids;
  if (struct passwd* pw = getpwnam("nobody")) ids = {pw->pw_uid, pw->pw_gid, true};
  return ids;
}

} // namespace

struct running_program {
  pid_t pid;
  temp_dir io;
  bool capture_out;
  std::string err_path;
};

running_program* start_program(const std::string& exe, const std::vector<std::string>& args,
                               const run_options& opt) {
  // Output is read back only when neither a path nor a descriptor takes it.
  auto* p = new running_program{-1, {}, opt.stdout_path.empty() && opt.stdout_fd < 0, ""};
  std::string in_path = opt.stdin_path.empty() ? p->io / "stdin" : opt.stdin_path;
  if (opt.stdin_path.empty() && opt.stdin_fd < 0) write_file(in_path, opt.stdin_data);
  std::string out_path = opt.stdout_path.empty() ? p->io / "stdout" : opt.stdout_path;
  std::string err_path = p->err_path = opt.stderr_path.empty() ? p->io / "stderr" : opt.stderr_path;

  std::vector<std::string> argv_s;
  std::string path = exe;
#ifdef ZEF_PROGRAM_EMULATOR
  // A build for another processor runs its programs under that processor's
  // emulator: its full path and arguments, separated by blanks.
  std::string words = ZEF_PROGRAM_EMULATOR;
  // Splits on single blanks, e.g. "/opt/emu -L /sys" gives "/opt/emu", "-L", "/sys"; the emulator
  // becomes the executable and exe an argument.
  for (size_t at = 0, blank; at <= words.size(); at = blank + 1) {
    blank = std::min(words.find(' ', at), words.size());
    argv_s.push_back(words.substr(at, blank - at));
  }
  path = argv_s.front();
  if (!opt.argv0.empty()) argv_s.insert(argv_s.end(), {"-0", opt.argv0});
  argv_s.push_back(exe);
#else
  argv_s.push_back(opt.argv0.empty() ? exe : opt.argv0);
#endif
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_s = child_environment();
  std::vector<char*> envp;
  for (auto& e : env_s)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  // The user lookup happens before fork, since getpwnam does more than a system call.
  nobody_ids ids = opt.as_nobody ? nobody() : nobody_ids{};
  if (opt.as_nobody && !ids.found) throw std::runtime_error("no user nobody");

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = opt.stdin_fd >= 0 ? opt.stdin_fd : open(in_path.c_str(), O_RDONLY);
    int out = opt.stdout_fd >= 0 ? opt.stdout_fd
                                 : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // When both streams share a path, dup shares one file offset so they interleave instead of
    // overwriting each other.
    int err = err_path == out_path ? dup(out)
                                   : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 125 marks a setup failure in the child, 126 a failed execve.
    if (in < 0 || out < 0 || err < 0) _exit(125);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // For example, closed_std 6 (bits 1 and 2) leaves standard output and standard error closed.
    for (int fd = 0; fd <= 2; ++fd)
      if (opt.closed_std & (1u << fd)) close(fd);
    if (!opt.cwd.empty() && chdir(opt.cwd.c_str()) != 0) _exit(125);
    // Every signal at its default action, whatever the test runner
    // inherited (a background job ignores SIGINT, nohup SIGHUP).
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig)
      signal(sig, SIG_DFL);
    // Privileges are dropped after the files are opened and the directory is changed, so those
    // steps run as the test's user.
    if (opt.as_nobody && !drop_privileges(ids.uid, ids.gid)) _exit(125);
    if (opt.file_size_limit >= 0) {
      struct rlimit lim {
        rlim_t(opt.file_size_limit), rlim_t(opt.file_size_limit)
      };
      // A write past the limit raises SIGXFSZ, which kills the child; finish_program reports it as
      // 128 plus that signal.
      if (setrlimit(RLIMIT_FSIZE, &lim) != 0 || signal(SIGXFSZ, SIG_DFL) == SIG_ERR) _exit(125);
    }
    execve(path.c_str(), argv.data(), envp.data());
    _exit(126);
  }
  p->pid = pid;
  return p;
}

int program_pid(const running_program* p) {
  return p->pid;
}

run_result finish_program(running_program* p) {
  // Taking ownership frees the record and removes its directory even when a read or the sanitizer
  // check throws.
  std::unique_ptr<running_program> owned(p);
  int st = 0;
  struct rusage use {};
  // Retries until wait4 succeeds, e.g. after a signal interrupts it.
  while (wait4(p->pid, &st, 0, &use) < 0) {
  }
  run_result r;
  // For example, a child killed by SIGKILL (9) gives 137.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.peak_rss_kib = use.ru_maxrss;
  if (p->capture_out) r.out = read_file(p->io / "stdout");
  r.err = read_file(p->err_path);
  if (r.status == sanitizer_status) throw std::runtime_error("sanitizer report:\n" + r.err);
  return r;
}

run_result run_program(const std::string& exe, const std::vector<std::string>& args,
                       const run_options& opt) {
  return finish_program(start_program(exe, args, opt));
}

std::string why_not_as_nobody(const std::string& exe) {
  if (geteuid() != 0) return "";
  nobody_ids ids = nobody();
  if (!ids.found) return "there is no user nobody to switch to";
  pid_t pid = fork();
  // Only the child gives up root; its exit status says whether nobody could execute exe.
  if (pid == 0) _exit(drop_privileges(ids.uid, ids.gid) && access(exe.c_str(), X_OK) == 0 ? 0 : 1);
  int st = 0;
  while (waitpid(pid, &st, 0) < 0) {
  }
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
    return "the user nobody cannot run " + exe + " (a directory on its path is closed)";
  return "";
}

std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (auto& e : fs::recursive_directory_iterator(dir)) {
    // Lexically: fs::relative would resolve a link to a directory and file
    // the link under its target's name.
    std::string rel = e.path().lexically_relative(dir).string();
    // symlink_status describes the link itself, so a link is recorded and never followed.
    fs::file_status st = e.symlink_status();
    if (fs::is_symlink(st))
      files[rel] = "<link to " + fs::read_symlink(e.path()).string() + ">";
    else if (fs::is_directory(st))
      files[rel] = "<dir>";
    else if (fs::is_regular_file(st))
      files[rel] = read_file(e.path().string());
    else
      files[rel] = "<special>";
  }
  return files;
}
