// The programs' entry without a C runtime: the command line is read as UTF-16
// (GetCommandLineW), split into words by the rules every Windows program's
// runtime uses, and each word handed to main as UTF-8. Wildcards are left
// for the programs to expand.
#include "stream.h"
#include "zef.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

int main(int argc, char** argv);

// The compiler calls __main at the start of main to run constructors, which
// the C runtime would provide; the programs have none to run.
extern "C" void __main() {}

namespace {

// A command line holds at most 32767 UTF-16 units, each at most 3 bytes of
// UTF-8, and at most one word per two units.
constexpr size_t line_max = 32768;
wchar_t word[line_max];
char words[3 * line_max + line_max / 2];
char* args[line_max / 2 + 2];

bool blank(wchar_t c) {
  return c == L' ' || c == L'\t';
}

// Copies one word from p into word; returns where the next one may start.
// Quotes group blanks into a word. 2n backslashes before a quote give n
// and the quote acts; 2n+1 give n and a quote of the word; other
// backslashes are plain. A doubled quote inside quotes is a quote.
const wchar_t* next_word(const wchar_t* p, size_t* len) {
  size_t n = 0;
  bool quoted = false;
  while (*p && (quoted || !blank(*p))) {
    if (*p == L'\\') {
      size_t slashes = 0;
      while (*p == L'\\')
        ++slashes, ++p;
      if (*p != L'"') {
        while (slashes--)
          word[n++] = L'\\';
        continue;
      }
      for (size_t k = 0; k < slashes / 2; ++k)
        word[n++] = L'\\';
      if (slashes % 2) {
        word[n++] = L'"';
        ++p;
        continue;
      }
    }
    if (*p == L'"') {
      if (quoted && p[1] == L'"') {
        word[n++] = L'"';
        p += 2;
        continue;
      }
      quoted = !quoted;
      ++p;
      continue;
    }
    word[n++] = *p++;
  }
  *len = n;
  return p;
}

// The program's own name ends at the first blank outside quotes; backslashes
// are plain in it.
const wchar_t* program_name(const wchar_t* p, size_t* len) {
  size_t n = 0;
  bool quoted = false;
  for (; *p && (quoted || !blank(*p)); ++p) {
    if (*p == L'"')
      quoted = !quoted;
    else
      word[n++] = *p;
  }
  *len = n;
  return p;
}

// Ctrl-C, Ctrl-Break, a closed console window and, under wine, SIGINT and
// SIGQUIT end the program with the status of a program that Ctrl-C ended
// (wine passes on its low byte, 58), from the first instruction on: the
// system's own handling, under wine, ends it with status 0, which a script
// would take for a finished run. A temporary file goes with its handle.
constexpr UINT control_c_exit = 0xC000013A;

BOOL WINAPI end_on_event(DWORD) {
  ExitProcess(control_c_exit);
}

int split(const wchar_t* line) {
  size_t at = 0, len = 0;
  int argc = 0;
  const wchar_t* p = program_name(line, &len);
  for (;;) {
    int got = len ? WideCharToMultiByte(CP_UTF8, 0, word, int(len), words + at,
                                        int(sizeof words - at - 1), nullptr, nullptr)
                  : 0;
    args[argc++] = words + at;
    at += size_t(got > 0 ? got : 0);
    words[at++] = '\0';
    while (blank(*p))
      ++p;
    if (!*p || size_t(argc) > line_max / 2) break;
    p = next_word(p, &len);
  }
  args[argc] = nullptr;
  return argc;
}

} // namespace

extern "C" [[noreturn]] void windows_start() {
  SetConsoleCtrlHandler(end_on_event, TRUE);
  // Without a C runtime nothing asks the processor what it has before main:
  // the kernel choice needs this first.
  __builtin_cpu_init();
  // ZEF_KERNELS names the set of line kernels to use, as on POSIX.
  char kernels[16];
  DWORD n = GetEnvironmentVariableA("ZEF_KERNELS", kernels, sizeof kernels);
  if (n > 0 && n < sizeof kernels) (void)zef_force_kernels(kernels);
  int argc = split(GetCommandLineW());
  exit_program(main(argc, args));
}
