// peak_memory CMD [ARGS...]: runs the command with this process's standard
// streams and prints its peak resident memory in KiB on standard error, as
// "peak_kib N". Used by bench/run.
//
// The programs measured allocate nothing and free nothing: their resident
// memory only grows, so its peak is what is resident when they end. That is
// read from /proc/PID/smaps_rollup, which counts mapped pages one by one, with
// the command stopped at its exit by ptrace. The kernel's own peak figure
// (ru_maxrss, VmHWM) comes from per-CPU counters that can be off by a few
// hundred KiB on a machine with several cores, too coarse for comparing runs;
// it is the fallback when tracing is not allowed.
//
// The command also runs without address space randomisation, which would
// otherwise move the figure by some 100 KiB from run to run.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The "Rss:" line of /proc/PID/smaps_rollup, in KiB; -1 if unreadable.
long resident_kib(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/smaps_rollup", int(pid));
  FILE* f = std::fopen(path, "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "Rss: %ld kB", &kib) == 1) break;
  std::fclose(f);
  return kib;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: peak_memory command [args...]\n");
    return 2;
  }
  pid_t pid = fork();
  if (pid == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr); // if refused, the command just runs
    personality(ADDR_NO_RANDOMIZE);
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    _exit(127);
  }
  if (pid < 0) {
    std::perror("peak_memory");
    return 2;
  }
  long at_exit = -1;
  bool started = false;
  int status = 0;
  rusage use{};
  for (;;) {
    if (wait4(pid, &status, 0, &use) < 0) {
      std::perror("peak_memory");
      return 2;
    }
    if (!WIFSTOPPED(status)) break;
    int sig = WSTOPSIG(status);
    if (sig == SIGTRAP && status >> 16 == PTRACE_EVENT_EXIT) {
      at_exit = resident_kib(pid);
      sig = 0;
    } else if (sig == SIGTRAP && !started) {
      // Stopped after exec: ask to be stopped again at the exit.
      ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
      started = true;
      sig = 0;
    }
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(long(sig)));
  }
  std::fprintf(stderr, "peak_kib %ld\n", at_exit >= 0 ? at_exit : use.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
