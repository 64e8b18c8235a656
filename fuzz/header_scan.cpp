// The header scan against the C library's own formatted scan with the
// pattern "begin %*o %s", on whole lines and on lines cut short, with name
// buffers of every size. Where the scan differs on purpose, the reference is
// adjusted: a zero byte is a character of the name (given to the library as
// "?", which is how the name is shown), and a whole line without a line
// feed is no header. Line and name buffer are exactly as large as they
// claim, so a read or write past either is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "header_scan.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "header scan: %s\n", what);
  std::abort();
}

// What the C library scan makes of text: the name, whether the name runs to
// the end of the text, and whether it holds a zero byte.
struct reference {
  bool found = false;
  std::string name;
  bool at_end = false;
  bool zero = false;
};

reference scan_reference(const std::string& text) {
  std::string z = text;
  for (char& c : z)
    if (c == '\0') c = '?';
  std::vector<char> name(z.size() + 1);
  int end = -1;
  reference r;
  r.found = std::sscanf(z.c_str(), "begin %*o %s%n", name.data(), &end) == 1;
  if (r.found) {
    r.name = name.data();
    r.at_end = size_t(end) == z.size();
    // Where the name ends in the text, and whether a zero byte was in it.
    size_t from = size_t(end) - r.name.size();
    r.zero = text.compare(from, r.name.size(), r.name) != 0;
  }
  return r;
}

void check_scan(const std::string& text, bool whole, size_t cap) {
  std::vector<char> line(text.begin(), text.end());
  std::vector<char> dest(cap, '\x7f');
  header_scan_result got = scan_header(line.data(), line.size(), whole, dest.data(), cap);
  reference want = scan_reference(text);
  if (whole && (text.empty() || text.back() != '\n')) want.found = false;
  if (!want.found) {
    check(got == header_none, "a header found where the library scan finds none");
    return;
  }
  bool cut = !whole && want.at_end;
  if (!cut && want.name.size() < cap) {
    check(got == (want.zero ? header_name_with_zero : header_ok),
          want.zero ? "a zero byte in a name not reported" : "a good header not taken");
    check(want.name == dest.data(), "wrong name");
  } else {
    check(got == header_name_too_long, "a name that does not fit not reported");
    size_t keep = want.name.size() < cap ? want.name.size() : cap - 1;
    check(std::memchr(dest.data(), 0, cap) && want.name.compare(0, keep, dest.data()) == 0,
          "the kept part of a long name is wrong");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p, size_t n) {
  if (n < 2) return 0;
  size_t cap = size_t(p[0] % 64) + 1;
  std::string text = "begin " + std::string(reinterpret_cast<const char*>(p + 2), n - 2);
  check_scan(text, true, cap);
  check_scan(text, true, 4096);
  // The same line as read into a buffer too short for it: cut after the
  // "begin " that the caller has seen, anywhere up to its end.
  size_t keep = 6 + p[1] % (text.size() - 5);
  check_scan(text.substr(0, keep), false, cap);
  check_scan(text.substr(0, keep), false, 4096);
  return 0;
}
