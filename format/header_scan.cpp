#include "header_scan.h"

namespace {

// White space as a formatted scan knows it.
bool is_white(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

size_t skip_white(const char* line, size_t at, size_t len) {
  while (at < len && is_white(line[at]))
    ++at;
  return at;
}

} // namespace

header_scan_result scan_header(const char* line, size_t len, bool whole, char* dest,
                               size_t dest_cap) {
  // A line that has not ended may have been cut where the reader can see
  // more (after a Ctrl-Z) or where the sender wrote more: creating its
  // file, or truncating one of that name, would act on half a name.
  if (whole && (len == 0 || line[len - 1] != '\n')) return header_none;

  // "begin", then the mode: an optional sign and at least one octal digit.
  size_t at = skip_white(line, 5, len);
  if (at < len && (line[at] == '+' || line[at] == '-')) ++at;
  size_t digits = at;
  while (at < len && line[at] >= '0' && line[at] <= '7')
    ++at;
  if (at == digits) return header_none;

  // The name: the longest run of characters that are not white space.
  at = skip_white(line, at, len);
  size_t start = at;
  while (at < len && !is_white(line[at]))
    ++at;
  size_t name_len = at - start;
  if (name_len == 0) return header_none;

  bool cut = !whole && at == len; // the name may go on past what was read
  bool fits = !cut && name_len < dest_cap;
  size_t keep = name_len < dest_cap ? name_len : dest_cap - 1;
  bool zero = false;
  for (size_t k = 0; k < keep; ++k) {
    char c = line[start + k];
    zero |= c == '\0';
    dest[k] = c == '\0' ? '?' : c;
  }
  dest[keep] = '\0';
  // A zero byte would end the name the system sees while a pager shows
  // what follows it: ".profile\0.txt" reads as ".profile.txt".
  if (!fits) return header_name_too_long;
  return zero ? header_name_with_zero : header_ok;
}
