/*
 * Test helpers for rewriting text (substitutions, slash and line-end changes, simulating a section
 * damaged in transit), finding a program on PATH, and writing a directory tree of files for tests.
 */
#include "text_tools.h"

#include <algorithm>
#include <cstdlib>

#include <unistd.h>

#include "run_program.h"

namespace fs = std::filesystem;

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;
  // Resuming after the inserted text keeps it from being scanned again, so replacing "a" with "aa"
  // ends instead of growing without limit.
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
    s.replace(at, from.size(), to);
  return s;
}

std::string to_posix(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

std::string bare_lf_to_crlf(const std::string& s) {
  std::string out;
  for (size_t k = 0; k < s.size(); ++k) {
    // Checking the previous byte leaves an existing CR LF untouched; a line feed at offset 0 has
    // no predecessor to check.
    if (s[k] == '\n' && (k == 0 || s[k - 1] != '\r')) out += '\r';
    out += s[k];
  }
  return out;
}

std::string damaged(const std::string& section) {
  std::string out, line;
  for (char c : section) {
    if (c == '\r') continue;
    if (c != '\n') {
      line += c;
      continue;
    }
    // Backquotes become blanks except in the lone "`" line and the header, and the first character
    // (the count) is kept.
    if (line != "`" && line.rfind("begin ", 0) != 0)
      std::replace(line.begin() + 1, line.end(), '`', ' ');
    while (!line.empty() && line.back() == ' ')
      line.pop_back();
    out += line + "\n";
    line.clear();
  }
  // Anything after the last line feed is not copied.
  return out;
}

std::string find_in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // The `<=` lets an empty final entry, after a trailing colon, still be tried.
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(at, end - at) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return "";
}

void write_tree(const fs::path& dir, const std::map<std::string, std::string>& files) {
  fs::create_directories(dir);
  for (const auto& [path, bytes] : files) {
    fs::path p = dir / to_posix(path);
    // The trailing-separator test uses the caller's spelling, before `to_posix` converts it.
    if (!path.empty() && (path.back() == '/' || path.back() == '\\')) {
      fs::create_directories(p);
      continue;
    }
    fs::create_directories(p.parent_path());
    write_file(p.string(), bytes);
  }
}
