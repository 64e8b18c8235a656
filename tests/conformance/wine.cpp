// The Windows target: the Windows programs under wine. Its adapter: CR LF
// line ends and the system's error texts as wine words them; the case
// directory seen through wine's drive Z: (the host's root). Its runner
// starts every row against one wine server (wine_session.h).
#include <filesystem>

#include "conformance.h"
#include "run_program.h"
#include "text_tools.h"
#include "wine_session.h"

namespace fs = std::filesystem;

namespace {

// How a Windows program sees a host path through wine's drive Z:.
std::string win_path(std::string host) {
  for (char& c : host)
    if (c == '/') c = '\\';
  return "Z:" + host;
}

std::string shown_program(const std::string& program) {
  return win_path(wine_program(program));
}

std::string case_dir(const std::string& root, const row& r) {
  return win_path(root + "/cases/" + r.id);
}

// A header name that is not UTF-8 is read in the ANSI code page: Western
// European under wine's C.UTF-8 locale, where the bytes 0xA0-0xFF are the
// same characters as in Latin-1.
std::string ansi_to_utf8(const std::string& name) {
  for (size_t k = 0; k < name.size(); ++k) {
    unsigned char c = static_cast<unsigned char>(name[k]);
    if (c < 0x80) continue;
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    bool utf8 = n && k + n <= name.size();
    for (size_t j = 1; utf8 && j < n; ++j)
      utf8 = (static_cast<unsigned char>(name[k + j]) & 0xC0) == 0x80;
    if (utf8) {
      k += n - 1;
      continue;
    }
    std::string out;
    for (unsigned char b : name)
      if (b < 0x80)
        out += char(b);
      else
        out += {char(0xC0 | b >> 6), char(0x80 | (b & 0x3F))};
    return out;
  }
  return name;
}

std::string current_drive(const row&) {
  return "Z:";
}

std::string run_wine(const std::vector<row>& rows, const std::string& root,
                     std::map<std::string, outcome>* outcomes) {
  if (std::string why = start_wine_server(); !why.empty()) return why;
  target self = windows_target();
  for (const row& r : rows) {
    std::string dir = root + "/cases/" + r.id;
    prepare_case(r, dir);
    (*outcomes)[r.id] =
        run_in_case_dir(r, dir, "/usr/bin/env", wine_command(r.program, shown_args(self, root, r)));
  }
  stop_wine_server();
  return "";
}

} // namespace

target windows_target() {
  target t;
  t.facts = {"windows", windows_name_rules, 4096, true};
  // The system says "access denied" for a directory where a file was
  // asked for; the programs say what it is.
  t.error_texts = {{"not_found", "File not found."},       {"no_dir", "Path not found."},
                   {"is_dir", "Is a directory"},           {"made_is_dir", "Is a directory"},
                   {"arg_is_dir", "Is a directory"},       {"arg_no_dir", "File not found."},
                   {"too_long", "File name is too long."}, {"invalid", "Invalid name."}};
  t.shown_program = shown_program;
  t.names_fold_case = false;
  t.made_name = ansi_to_utf8;
  t.crlf_messages = true;
  t.run = run_wine;
  t.shown_dir = case_dir;
  t.shown_drive = current_drive;
  return t;
}
