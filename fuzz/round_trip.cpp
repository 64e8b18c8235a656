// The encoder, fed in pieces, writes the bytes as a section; the section
// then meets a mix of the damage mail and terminals do; the decoder, fed in
// pieces too, must give back every byte. Or the section is cut short: then
// every complete data line before the cut must still come back, and the
// loss must be reported.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "codec_runs.h"
#include "zef.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "round trip: %s\n", what);
  std::abort();
}

// Bytes of a line of junk: anything but a line feed or a Ctrl-Z, never a
// header line.
std::string junk(std::mt19937& rng, size_t max) {
  std::string s(rng() % (max + 1), '\0');
  for (char& c : s) {
    c = char(rng());
    if (c == '\n' || c == '\r' || c == '\x1a') c = '.';
  }
  if (!s.empty() && s[0] == 'b') s[0] = 'B';
  return s;
}

// The lines of a section as zefpack wrote them (CR LF ends dropped).
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Damage the decoder must see through, chosen by the bits of kinds.
std::string damage(const std::string& text, unsigned kinds, std::mt19937& rng) {
  std::vector<std::string> lines = lines_of(text);
  std::string out;
  if (kinds & 1) // mail headers and other text in front
    for (unsigned k = rng() % 4; k--;)
      out += junk(rng, 120) + "\n";
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    bool data = i > 0 && i + 2 < lines.size();
    if ((kinds & 2) && i == 0) line += " " + junk(rng, 20); // words after the name
    if ((kinds & 4) && i > 0 && i + 1 < lines.size() && rng() % 4 == 0) out += "\n"; // empty lines
    if ((kinds & 8) && data) // zero values written as blanks
      for (size_t k = 1; k < line.size(); ++k)
        if (line[k] == '`') line[k] = ' ';
    if ((kinds & 16) && data && rng() % 3 == 0) line += junk(rng, 200);  // text after the groups
    if ((kinds & 8) && data) line.erase(line.find_last_not_of(' ') + 1); // trailing blanks stripped
    out += line;
    if ((kinds & 32) && rng() % 2) out += "\r\r"; // stray carriage returns
    out += (kinds & 64) ? "\n" : "\r\n";          // LF alone, as after a transfer
  }
  if (kinds & 128) out += junk(rng, 60) + "\n\x1a" + text; // anything after the trailer
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p, size_t n) {
  if (n < 4) return 0;
  unsigned kinds = p[0];
  bool cut = p[1] & 1;
  std::mt19937 rng(unsigned(p[1] | p[2] << 8));
  size_t pattern = p[3] % 8u;
  if (n < 4 + pattern) return 0;
  std::string sizes(reinterpret_cast<const char*>(p + 4), pattern);
  std::string data(reinterpret_cast<const char*>(p + 4 + pattern), n - 4 - pattern);

  std::string section = encode_in_pieces(data, "out.bin", sizes);
  check(section == encode_whole(data, "out.bin"), "the encoder's pieces changed the section");

  std::string text = cut ? section.substr(0, rng() % section.size()) : damage(section, kinds, rng);
  decode_run got = decode_in_pieces(text, 64, sizes);
  if (!cut) {
    check(got.result == ZEF_COMPLETE, "a good section not complete");
    check(got.name == "out.bin", "wrong name");
    check(got.data == data, "bytes lost or changed in transit damage");
    return 0;
  }
  // Cut short: never complete; the bytes, if the header line came through
  // whole, hold every complete line before the cut.
  check(got.result != ZEF_COMPLETE, "a cut section passed as complete");
  size_t header_end = section.find("\r\n");
  // A header line without its line feed is no header: no name comes.
  if (text.size() < header_end + 2) return 0;
  check(got.name == "out.bin", "no name from a complete header line");
  size_t complete_lines = 0;
  for (size_t at = header_end + 2; (at = text.find('\n', at)) != std::string::npos; ++at)
    ++complete_lines;
  size_t owed = complete_lines * 45 < data.size() ? complete_lines * 45 : data.size();
  check(got.data.size() >= owed && got.data.compare(0, owed, data, 0, owed) == 0,
        "bytes of complete lines lost");
  check(got.data.size() <= data.size(), "more bytes than were sent");
  return 0;
}
