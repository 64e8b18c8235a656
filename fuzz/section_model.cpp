#include "section_model.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Longest data line the decoder takes in at once; the rest of a longer line
// is skipped. Header lines are read whole. A name of name_max bytes or more
// is too long: no encoder writes one.
constexpr size_t data_cap = 86;
constexpr size_t name_max = 4096;
constexpr size_t whole_line = std::string::npos;

struct line_reader {
  std::string text;
  size_t pos = 0;
  bool had_lf = false; // the last line read ended in a line feed
  // The next line, cut to cap; false at the end.
  bool next(size_t cap, std::string* copy, bool* whole) {
    if (pos == text.size()) return false;
    size_t lf = text.find('\n', pos);
    had_lf = lf != std::string::npos;
    size_t len = (lf == std::string::npos ? text.size() : lf + 1) - pos;
    *copy = text.substr(pos, len < cap ? len : cap);
    *whole = copy->size() == len;
    pos += len;
    return true;
  }
};

unsigned value(char c) {
  return unsigned(static_cast<unsigned char>(c) - 0x20u) & 0x3Fu;
}

enum class header { none, ok, too_long };

bool white(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// "begin", an octal mode, then the name: the run of non-white bytes after
// it, zero bytes included. A line without its line feed, however long, is
// no header.
header scan(const std::string& line, bool whole, bool had_lf, std::string* name) {
  if (!had_lf) return header::none;
  size_t at = line.find_first_not_of(" \t\n\v\f\r", 5);
  if (at == std::string::npos) return header::none;
  if (line[at] == '+' || line[at] == '-') ++at;
  size_t digits = at;
  while (at < line.size() && line[at] >= '0' && line[at] <= '7')
    ++at;
  if (at == digits) return header::none;
  while (at < line.size() && white(line[at]))
    ++at;
  size_t start = at;
  while (at < line.size() && !white(line[at]))
    ++at;
  if (at == start) return header::none;
  *name = line.substr(start, at - start);
  bool cut = !whole && at == line.size();
  if (cut || name->size() >= name_max) {
    name->resize(name->size() < name_max ? name->size() : name_max - 1);
    for (char& c : *name)
      if (c == '\0') c = '?';
    return header::too_long;
  }
  return header::ok;
}

// The characters of a name: a valid UTF-8 sequence is one, any other byte
// is one (multi = false) with its byte value as cp.
struct name_char {
  size_t len;
  unsigned cp;
  bool multi;
};

std::vector<name_char> characters(const std::string& name) {
  std::vector<name_char> out;
  for (size_t k = 0; k < name.size();) {
    unsigned char u = static_cast<unsigned char>(name[k]);
    size_t len = u >= 0xF0 ? 4 : u >= 0xE0 ? 3 : u >= 0xC2 ? 2 : 1;
    unsigned cp = len == 1 ? u : u & (0x7Fu >> len);
    bool valid = u <= 0xF4 && k + len <= name.size();
    for (size_t j = 1; valid && j < len; ++j) {
      unsigned char c = static_cast<unsigned char>(name[k + j]);
      valid = (c & 0xC0) == 0x80;
      cp = cp << 6 | (c & 0x3F);
    }
    static const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
    valid = valid &&
            (len == 1 || (cp >= least[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)));
    if (!valid) len = 1, cp = u;
    out.push_back({len, cp, len > 1});
    k += len;
  }
  return out;
}

// Control characters: C0 and DEL, and as UTF-8 the C1 controls and the
// bidirectional marks, embeddings, overrides and isolates.
bool control(const name_char& c) {
  unsigned cp = c.cp;
  if (!c.multi) return cp < 0x20 || cp == 0x7F;
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

// A name in a message: control characters, and bytes 0x80-0x9F outside a
// valid UTF-8 sequence, each shown as "?".
std::string shown(const std::string& name) {
  std::string out;
  size_t k = 0;
  for (const name_char& c : characters(name)) {
    bool hide = control(c) || (!c.multi && c.cp >= 0x80 && c.cp <= 0x9F);
    out += hide ? std::string("?") : name.substr(k, c.len);
    k += c.len;
  }
  return out;
}

// The refusal text for a header name, empty when it may be created.
std::string refusal(const std::string& name) {
  if (name[0] == '/' || name == ".." || name.rfind("../", 0) == 0 ||
      name.find("/../") != std::string::npos ||
      (name.size() >= 3 && name.compare(name.size() - 3, 3, "/..") == 0))
    return "Name leads outside the current directory";
  for (const name_char& c : characters(name))
    if (control(c)) return "Name holds control characters";
  // The form of the decoder's own temporary files, as the last component.
  std::string last = name.substr(name.rfind('/') + 1);
  auto alnum = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  if (last.size() == 17 && last.rfind(".zefunpack-", 0) == 0 &&
      std::all_of(last.begin() + 11, last.end(), alnum))
    return "Name of a temporary file";
  return "";
}

void decode_line(std::string s, std::string* data) {
  unsigned n = value(s[0]);
  size_t expected = (n + 2) / 3 * 4;
  if (s.back() == '\n') s.pop_back();
  if (s.size() < expected + 1) s.resize(expected + 1, ' ');
  for (size_t bp = 1; n; bp += 4) {
    unsigned v0 = value(s[bp]), v1 = value(s[bp + 1]), v2 = value(s[bp + 2]), v3 = value(s[bp + 3]);
    unsigned char b[3] = {static_cast<unsigned char>(v0 << 2 | v1 >> 4),
                          static_cast<unsigned char>(v1 << 4 | v2 >> 2),
                          static_cast<unsigned char>(v2 << 6 | v3)};
    unsigned k = n < 3 ? n : 3;
    data->append(reinterpret_cast<char*>(b), k);
    n -= k;
  }
}

} // namespace

model_result model_unpack(const std::string& input, const std::string& input_name) {
  line_reader in;
  for (char c : input) {
    if (c == '\x1a') break;
    if (c != '\r') in.text += c;
  }
  model_result r;
  std::string line, name;
  bool whole;
  for (;;) {
    if (!in.next(whole_line, &line, &whole)) {
      r.err = "No begin line\n";
      return r;
    }
    if (line.compare(0, 6, "begin ") != 0) continue;
    header h = scan(line, whole, in.had_lf, &name);
    if (h == header::ok) break;
    if (h == header::too_long) {
      r.err = shown(name) + "...: File name too long\n"; // cut where reading stopped
      r.made = false;
      return r;
    }
  }
  // A name too long to hold is refused for that alone (above); then a zero
  // byte, which would end the name the system sees; then the name rules.
  std::string why =
      name.find('\0') != std::string::npos ? "Name holds control characters" : refusal(name);
  if (!why.empty()) {
    r.err = shown(name) + ": " + why + "\n";
    r.made = false;
    return r;
  }
  if (name == input_name) {
    r.err = shown(name) + ": input and output are the same file\n";
    r.made = false;
    return r;
  }
  r.name = name;
  for (;;) {
    if (!in.next(data_cap, &line, &whole)) {
      r.out = "Short file\n";
      break;
    }
    if (line == "\n") continue;
    if (line == "end\n") return r; // the data and the trailer in one line
    if (line == "end" || value(line[0]) == 0) break;
    decode_line(line, &r.data);
  }
  if (!in.next(whole_line, &line, &whole) || !whole || line != "end\n") r.err += "No end line\n";
  return r;
}
