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
//     nothing and returns false. It may also decline lines whose data
//     characters hold some other character up to text_control_max (a check
//     of the smallest character is cheaper than one for line feeds): the
//     loop then takes them one at a time, with the same result.
//
// decode_full_lines takes runs of full lines from the text as it arrived
// (carriage returns still there), with one more step:
//
//   bool clean_line(const char* chars, unsigned char* dst) const;
//     chars: at least `reach` characters after a full-line count character.
//     When none of the first 60 is at most text_control_max, stores the 45
//     bytes they carry at dst (up to `reach` bytes) and returns true;
//     otherwise stores nothing and returns false. The line end after them
//     is checked by the loop.
//
// and, optionally, several lines in one step:
//
//   template <size_t line> bool clean_lines(const char* chars, unsigned char* dst) const;
//     chars: at least (many - 1) * line + reach characters after a
//     full-line count character. When `many` full lines of `line`
//     characters stand there (each count "M", none of the 60 data characters
//     at most text_control_max, each ending in LF when line is
//     full_line_chars - 1 and in CR LF when it is full_line_chars), stores
//     their bytes at dst (up to many_room bytes) and returns true; otherwise
//     stores nothing and returns false.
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

// For steps that check a run's line ends with plain loads: whether the
// characters after a full line's 60 data characters at p are not its line
// end (LF, or CR LF, as `line` is full_line_chars - 1 or full_line_chars)
// and, when `next`, the next line's count "M" after it. Reads four
// characters at p.
template <size_t line> unsigned line_end_differs(const char* p, bool next) {
  static_assert(line == full_line_chars - 1 || line == full_line_chars);
  constexpr unsigned char lf = static_cast<unsigned char>(section_line_end[1]);
  constexpr unsigned char cr = static_cast<unsigned char>(section_line_end[0]);
  constexpr unsigned count = static_cast<unsigned char>(full_line_count);
  constexpr unsigned ends = line == full_line_chars ? 2 : 1;
  constexpr unsigned end = ends == 2 ? cr | lf << 8 : lf;
  constexpr unsigned expected = end | count << 8 * ends;
  unsigned four = 0;
  for (unsigned i = 0; i < 4; ++i) // one load, whatever the byte order
    four |= unsigned(static_cast<unsigned char>(p[i])) << 8 * i;
  return (four ^ expected) & ((next ? 1u << 8 * (ends + 1) : 1u << 8 * ends) - 1);
}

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

// Takes `many` full lines of `line` characters in one step when the kernel
// has such a step and the text and the room hold them; returns the lines
// taken, 0 or many.
template <class Steps, size_t line>
size_t clean_lines_step(const Steps& steps, const char* p, size_t text_left, unsigned char* dst,
                        size_t room_left) {
  if constexpr (requires { steps.template clean_lines<line>(p, dst); }) {
    // Every line taken must also meet the rule for a line taken alone.
    constexpr size_t before_last = (Steps::many - 1) * line;
    constexpr size_t room = (Steps::many - 1) * line_bytes + reach;
    if (text_left > before_last + reach && room_left >= room && room_left >= Steps::many_room &&
        steps.template clean_lines<line>(p + 1, dst))
      return Steps::many;
  }
  return 0;
}

template <class Steps>
size_t decode_full_lines_with(const char* text, size_t len, unsigned char* out, size_t room,
                              size_t* used) {
  const Steps steps;
  const char *p = text, *end = text + len;
  size_t made = 0;
  while (size_t(end - p) > reach && room - made >= reach) {
    size_t line = full_line_length(p), left = size_t(end - p), lines = 0;
    if (line == full_line_chars)
      lines = clean_lines_step<Steps, full_line_chars>(steps, p, left, out + made, room - made);
    else if (line == full_line_chars - 1)
      lines = clean_lines_step<Steps, full_line_chars - 1>(steps, p, left, out + made, room - made);
    if (!lines) {
      if (!line || !steps.clean_line(p + 1, out + made)) break;
      lines = 1;
    }
    made += lines * line_bytes;
    p += lines * line;
  }
  *used = size_t(p - text);
  return made;
}

} // namespace
