// What a C++ program expects before main: argc and argv. DOS hands a .COM
// program only its program segment prefix (PSP): the command tail at offset
// 0x80 (a length byte, up to 127 characters, a CR) and at offset 0x2C the
// segment of its environment, after which DOS 3 and later store the path the
// program was started from.
#include <cstdint>

#include "int21.h"
#include "program_path.h"
#include "stream.h"

int main(int argc, char** argv);

namespace {

constexpr int max_args = 64; // 127 characters split by blanks give at most 64 words

char tail[128];
char program_path_copy[128];
char* args[max_args + 2];

// The environment is a list of zero-terminated strings ended by an empty one,
// then a 16-bit count of further strings (DOS 3 and later: 1) and the path.
void copy_program_path() {
  uint16_t env = *reinterpret_cast<const uint16_t*>(uintptr_t{0x2C});
  if (env == 0) return;
  constexpr uint32_t env_max = 0x8000; // DOS keeps environments below 32 KiB
  uint32_t at = 0;
  while (at < env_max && far_byte(env, at)) {
    while (at < env_max && far_byte(env, at))
      ++at;
    ++at;
  }
  if (at >= env_max || far_byte(env, at + 1) == 0) return; // no path (DOS 2)
  at += 3;
  for (uint32_t k = 0; k + 1 < sizeof program_path_copy; ++k)
    if (!(program_path_copy[k] = char(far_byte(env, at + k)))) break;
}

int split_tail() {
  auto* psp = reinterpret_cast<const char*>(uintptr_t{0x80});
  unsigned len = static_cast<unsigned char>(psp[0]);
  if (len > 127) len = 127;
  for (unsigned k = 0; k < len && psp[1 + k] != '\r'; ++k)
    tail[k] = psp[1 + k];
  int argc = 1;
  char* p = tail;
  for (;;) {
    while (*p == ' ' || *p == '\t')
      *p++ = '\0';
    if (!*p || argc == max_args + 1) break;
    args[argc++] = p;
    while (*p && *p != ' ' && *p != '\t')
      ++p;
  }
  return argc;
}

} // namespace

const char* program_path() {
  return program_path_copy;
}

extern "C" [[noreturn]] void dos_start() {
  copy_program_path();
  args[0] = program_path_copy;
  int argc = split_tail();
  args[argc] = nullptr;
  exit_program(main(argc, args));
}
