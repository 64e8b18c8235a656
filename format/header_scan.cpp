#include "header_scan.h"

namespace {

// White space as a formatted scan knows it.
bool is_white(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// A zero byte ends the text a formatted scan sees.
size_t skip_white(const char* line, size_t at, size_t len) {
  while (at < len && is_white(line[at]))
    ++at;
  return at;
}

} // namespace

header_scan_result scan_header(const char* line, size_t len, bool whole, char* dest,
                               size_t dest_cap) {
  for (size_t k = 0; k < len; ++k)
    if (line[k] == '\0') len = k;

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
  for (size_t k = 0; k < keep; ++k)
    dest[k] = line[start + k];
  dest[keep] = '\0';
  return fits ? header_ok : header_name_too_long;
}
