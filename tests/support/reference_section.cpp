/*
 * Encodes data as one uuencode section: a "begin 755" line, lines of up to 45 bytes each led by a
 * length character, each 3 bytes as four 6-bit characters, then "`" and "end", with CR LF line
 * ends.
 */
#include "reference_section.h"

#include <algorithm>

std::string reference_section(const std::string& name, const std::string& data) {
  auto ch = [](unsigned v) { return v ? char(v + 0x20) : '`'; };
  std::string s = "begin 755 " + name + "\r\n";
  for (size_t at = 0; at < data.size(); at += 45) {
    size_t n = std::min<size_t>(45, data.size() - at);
    s += ch(unsigned(n));
    for (size_t i = 0; i < n; i += 3) {
      unsigned b[3] = {};
      for (size_t k = 0; k < 3 && i + k < n; ++k)
        b[k] = (unsigned char)data[at + i + k];
      unsigned v = b[0] << 16 | b[1] << 8 | b[2];
      for (int sh = 18; sh >= 0; sh -= 6)
        s += ch((v >> sh) & 63);
    }
    s += "\r\n";
  }
  return s + "`\r\nend\r\n";
}
