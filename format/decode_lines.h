// The loop that every SIMD line decoder runs, written once: the rules of
// decode_lines (empty lines skipped, a stop before the zero-count line,
// before a line without its line feed and before a line that might not fit)
// and the scalar decode_line for every line the vector steps do not take.
// A kernel file supplies only its two steps, in a struct of its own:
//
//   bool full_line(const char* chars, unsigned char* dst) const;
//     chars: at least `reach` characters after a full-line count character.
//     When the line feed stands right after the 60 data characters, and no
//     line feed before them, stores the 45 bytes at dst (it may write up to
//     `reach` bytes there) and returns true; otherwise stores nothing and
//     returns false.
//   size_t short_line(const char* chars, size_t after, unsigned char* dst) const;
//     chars: the `after` characters that follow a count character of at
//     most line_bytes. When a line feed lies among the first `reach` of them,
//     decodes the k characters before it, every position at or past k read
//     as a blank (blank restoration), stores the bytes at dst (up to `reach`
//     bytes) and returns k; otherwise returns `reach`, and the line is left
//     to decode_line.
//
// A kernel may also take several full lines in one step (wide registers pay
// for one line's checks and stores poorly), with three more members:
//
//   static constexpr size_t many = <lines per step>;
//   static constexpr size_t many_text = <characters it reads from the count>;
//   static constexpr size_t many_room = <bytes it may store>;
//   bool full_lines(const char* chars, unsigned char* dst) const;
//     chars: at least many_text - 1 characters after a full-line count
//     character. When the text holds `many` full lines there (each count
//     "M", each line feed right after its 60 data characters and none
//     before), stores their bytes at dst and returns true; otherwise stores
//     nothing and returns false.
//
// The file includes this header inside its target region. Everything here is
// in an unnamed namespace, so each kernel file gets a copy of its own with
// internal linkage, compiled for that file's instruction set only. As an
// inline function or template with external linkage, every file's copy would
// be one symbol, and the linker would keep any one of them: the AVX-512 copy
// could end up called by the SSSE3 kernel on a processor without AVX-512.
#pragma once

namespace {

// Characters after the count that the steps look at, and the output room
// they need.
constexpr size_t reach = decode_room_min;

// Four characters' 6-bit values v0 v1 v2 v3 (one per byte, in a 32-bit lane)
// become the group's three bytes with two multiply-adds. Multiplying bytes by
// join_pairs (weights 0x40 and 0x01) gives the 16-bit halves v0 * 64 + v1 and
// v2 * 64 + v3; multiplying those by join_halves (weights 0x1000 and 0x0001)
// gives (v0 * 64 + v1) * 4096 + v2 * 64 + v3, the group's 24 bits, whose
// bytes then stand in the lane's low three bytes in reverse order.
constexpr int join_pairs = 0x01400140;
constexpr int join_halves = 0x00011000;

template <class Steps>
size_t decode_lines_with(const char* text, size_t len, unsigned char* out, size_t room,
                         size_t* used) {
  const Steps steps;
  const char *p = text, *end = text + len;
  size_t made = 0;
  while (p < end) {
    // Full lines, the usual case. The address of the next line does not
    // wait for the search for the line feed, which only has to confirm it.
    for (;;) {
      if constexpr (requires { steps.full_lines(p, out); }) {
        if (size_t(end - p) >= Steps::many_text && room - made >= Steps::many_room &&
            *p == full_line_count && steps.full_lines(p + 1, out + made)) {
          made += Steps::many * line_bytes;
          p += Steps::many * (full_line_chars - 1);
          continue;
        }
      }
      if (size_t(end - p) > reach && room - made >= reach && *p == full_line_count &&
          steps.full_line(p + 1, out + made)) {
        made += line_bytes;
        p += full_line_chars - 1;
        continue;
      }
      break;
    }
    if (p == end) break;
    if (*p == '\n') { // empty line
      ++p;
      continue;
    }
    size_t n = char_to_sixbit(*p);
    if (n == 0 || room - made < reach) break;
    size_t k = n <= line_bytes ? steps.short_line(p + 1, size_t(end - p - 1), out + made) : reach;
    if (k == reach) {
      const char* lf = static_cast<const char*>(__builtin_memchr(p, '\n', size_t(end - p)));
      if (!lf) break;
      made += decode_line(p, size_t(lf - p), out + made);
      p = lf + 1;
      continue;
    }
    made += n;
    p += k + 2; // the count character, k data characters, the line feed
  }
  *used = size_t(p - text);
  return made;
}

} // namespace
