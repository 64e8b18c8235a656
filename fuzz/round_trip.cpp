// zefpack's own main encodes the bytes; the section then meets a mix of the
// damage mail and terminals do; the decoder's per-input path must give back
// every byte. Or the section is cut short: then every complete data line
// before the cut must still come back, and the loss must be reported.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "memory_files.h"
#include "stream.h"
#include "unpack.h"

int zefpack_main(int argc, char** argv);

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
  if (n < 3) return 0;
  unsigned kinds = p[0];
  bool cut = p[1] & 1;
  std::mt19937 rng(unsigned(p[1] | p[2] << 8));
  std::string data(reinterpret_cast<const char*>(p + 3), n - 3);

  memfs::reset();
  memfs::set_file("in.bin", data);
  const char* args[] = {"zefpack", "in.bin", "out.bin", "sec.zef"};
  check(memfs::run_main(zefpack_main, 4, args) == 0, "zefpack failed");
  check(memfs::std_data(2).empty() && memfs::std_data(1).empty(), "zefpack said something");
  check(memfs::open_handles() == 0, "zefpack left a file open");
  std::string section = *memfs::find_file("sec.zef");

  std::string text = cut ? section.substr(0, rng() % section.size()) : damage(section, kinds, rng);
  memfs::set_file("sec.zef", text);
  stream* in = open_read("sec.zef", stream_text);
  check(unpack_input(in), "a write failure where none can happen");
  check(close_stream(in) == 0 && memfs::open_handles() == 0, "streams not closed cleanly");

  if (!cut) {
    const std::string* got = memfs::find_file("out.bin");
    check(got && *got == data, "bytes lost or changed in transit damage");
    check(memfs::std_data(1).empty() && memfs::std_data(2).empty(),
          "a complaint about a good section");
    return 0;
  }
  // Cut short: a report on standard error always; the file, if its name
  // came through whole, holds every complete line before the cut.
  check(!memfs::std_data(2).empty(), "a cut section passed as complete");
  size_t header_end = section.find("\r\n");
  // A header line without its line feed is no header: nothing is made.
  if (text.size() < header_end + 2) return 0;
  const std::string* got = memfs::find_file("out.bin");
  check(got != nullptr, "no file for a complete header line");
  size_t complete_lines = 0;
  for (size_t at = header_end + 2; (at = text.find('\n', at)) != std::string::npos; ++at)
    ++complete_lines;
  size_t owed = complete_lines * 45 < data.size() ? complete_lines * 45 : data.size();
  check(got->size() >= owed && got->compare(0, owed, data, 0, owed) == 0,
        "bytes of complete lines lost");
  check(got->size() <= data.size(), "more bytes than were sent");
  return 0;
}
