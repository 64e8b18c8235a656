// The Windows target: the Windows programs under wine. Its adapter: CR LF
// line ends and the system's error texts as wine words them; the case
// directory seen through wine's drive Z: (the host's root). Its runner
// starts every row against one wine server of a prefix of the build's own,
// started before the first row and stopped after the last: each program
// start then costs tens of milliseconds instead of seconds. The server is
// started with its output detached, or ctest would wait for it to close the
// test's pipes.
#include <filesystem>

#include "conformance.h"
#include "run_program.h"
#include "text_tools.h"

namespace fs = std::filesystem;

namespace {

// How a Windows program sees a host path through wine's drive Z:.
std::string win_path(std::string host) {
  for (char& c : host)
    if (c == '/') c = '\\';
  return "Z:" + host;
}

std::string program_path(const std::string& program) {
  return std::string(WINDOWS_BUILD) + "/" + program + ".exe";
}

std::string shown_program(const std::string& program) {
  return win_path(program_path(program));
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

// Wine in a prefix of the build's own, its language pinned so that its
// error texts do not follow the user's locale.
std::vector<std::string> wine_env_args() {
  return {"WINEPREFIX=" WINE_PREFIX, "WINEDEBUG=-all", "LC_ALL=C.UTF-8",
          "WINEDLLOVERRIDES=winedbg.exe=d", "DISPLAY="};
}

run_result wine_env(std::vector<std::string> command) {
  std::vector<std::string> args = wine_env_args();
  args.insert(args.end(), command.begin(), command.end());
  return run_program("/usr/bin/env", args);
}

std::string run_wine(const std::vector<row>& rows, const std::string& root,
                     std::map<std::string, outcome>* outcomes) {
  std::string wineserver = find_in_path("wineserver");
  if (find_in_path("wine").empty() || wineserver.empty())
    return "wine is not installed (apt-get install wine64 wine)";
  if (!file_exists(program_path("zefpack")) || !file_exists(program_path("zefunpack")))
    return "no Windows programs in " WINDOWS_BUILD " (apt-get install g++-mingw-w64-x86-64-win32)";
  // A server left from an interrupted run is stopped first; the prefix is
  // made on the first run (some seconds) and kept in the build directory.
  std::string detached = " </dev/null >/dev/null 2>&1";
  run_result started =
      wine_env({"sh", "-c",
                "\"$1\" -k" + detached + "; \"$1\" -w; mkdir -p \"$WINEPREFIX\" && \"$1\" -p" +
                    detached + " && wineboot -i" + detached + " && echo started",
                "sh", wineserver});
  if (started.out.find("started") == std::string::npos)
    return "starting wine failed:\n" + started.out + started.err;
  target self = windows_target();
  for (const row& r : rows) {
    std::string dir = root + "/cases/" + r.id;
    prepare_case(r, dir);
    std::vector<std::string> command = wine_env_args();
    command.push_back("wine");
    command.push_back(program_path(r.program));
    for (const std::string& a : shown_args(self, root, r))
      command.push_back(a);
    (*outcomes)[r.id] = run_in_case_dir(r, dir, "/usr/bin/env", command);
  }
  wine_env({wineserver, "-k"});
  return "";
}

} // namespace

target windows_target() {
  target t;
  t.facts = {"windows", windows_name_rules, 4096, true};
  t.error_texts = {{"not_found", "File not found."}, {"no_dir", "Path not found."},
                   {"is_dir", "Access denied."},     {"made_is_dir", "Access denied."},
                   {"arg_is_dir", "Access denied."}, {"too_long", "File name is too long."},
                   {"invalid", "Invalid name."}};
  t.shown_program = shown_program;
  t.names_fold_case = false;
  t.made_name = ansi_to_utf8;
  t.crlf_messages = true;
  t.matches_sorted = true;
  t.run = run_wine;
  t.shown_dir = case_dir;
  t.shown_drive = current_drive;
  return t;
}
