#include "section_model.h"

#include <cstdio>
#include <vector>

namespace {

// Longest header line and data line the decoder takes in at once; the rest
// of a longer line is skipped. A name must leave room for its zero.
constexpr size_t header_cap = 4096 + 80;
constexpr size_t data_cap = 86;
constexpr size_t name_max = 4096;

struct line_reader {
  std::string text;
  size_t pos = 0;
  // The next line, cut to cap; false at the end.
  bool next(size_t cap, std::string* copy, bool* whole) {
    if (pos == text.size()) return false;
    size_t lf = text.find('\n', pos);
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

header scan(const std::string& line, bool whole, std::string* name) {
  std::string z = line.substr(0, line.find('\0'));
  std::vector<char> word(z.size() + 1);
  int end = -1;
  if (std::sscanf(z.c_str(), "begin %*o %s%n", word.data(), &end) != 1) return header::none;
  *name = word.data();
  bool cut = !whole && size_t(end) == z.size();
  if (cut || name->size() >= name_max) {
    name->resize(name->size() < name_max ? name->size() : name_max - 1);
    return header::too_long;
  }
  return header::ok;
}

// A name in a message: control bytes shown as "?".
std::string shown(std::string name) {
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return name;
}

// The refusal text for a header name, empty when it may be created.
std::string refusal(const std::string& name) {
  if (name[0] == '/' || name == ".." || name.rfind("../", 0) == 0 ||
      name.find("/../") != std::string::npos ||
      (name.size() >= 3 && name.compare(name.size() - 3, 3, "/..") == 0))
    return "Name leads outside the current directory";
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "Name holds control characters";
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
    if (!in.next(header_cap, &line, &whole)) {
      r.err = "No begin line\n";
      return r;
    }
    if (line.compare(0, 6, "begin ") != 0) continue;
    header h = scan(line, whole, &name);
    if (h == header::ok) break;
    if (h == header::too_long) {
      r.err = shown(name) + ": File name too long\n";
      r.made = false;
      return r;
    }
  }
  if (std::string why = refusal(name); !why.empty()) {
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
  if (!in.next(header_cap, &line, &whole) || !whole || line != "end\n") r.err += "No end line\n";
  return r;
}
