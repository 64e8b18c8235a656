// peak_memory CMD [ARGS...]: runs the command with this process's standard
// streams and prints its peak resident memory in KiB on standard error, as
// the kernel accounts it. Used by bench/run.
//
// The command runs without address space randomisation: with it, the peak
// moves by some 100 KiB from run to run whatever the input, depending on
// where the libraries happen to be mapped.
#include <cstdio>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: peak_memory command [args...]\n");
    return 2;
  }
  pid_t pid = fork();
  if (pid == 0) {
    personality(ADDR_NO_RANDOMIZE);
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    _exit(127);
  }
  int status = 0;
  rusage use{};
  if (pid < 0 || wait4(pid, &status, 0, &use) < 0) {
    std::perror("peak_memory");
    return 2;
  }
  std::fprintf(stderr, "peak_kib %ld\n", use.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
