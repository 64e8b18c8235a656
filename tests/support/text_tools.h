// Small text and file helpers that several test tables share: the tables
// that run another system's programs beside this build (DOS, Windows) and
// the end-to-end tests.
#pragma once

#include <filesystem>
#include <map>
#include <string>

// Every occurrence of from replaced by to.
std::string replace_all(std::string s, const std::string& from, const std::string& to);
// Backslashes as slashes: a DOS or Windows path as the host spells it.
std::string to_posix(std::string s);
// A line feed without a carriage return before it gets one: DOS and Windows
// messages end in CR LF; sections end every line in CR LF everywhere already.
std::string bare_lf_to_crlf(const std::string& s);
// A section as it may arrive after transit: LF line ends, every zero written
// as a blank and the trailing blanks stripped.
std::string damaged(const std::string& section);
// The program of that name on PATH, "" when there is none.
std::string find_in_path(const std::string& name);
// Makes dir and writes files under it, by "/"- or "\"-separated path; a
// path that ends in a separator is a directory.
void write_tree(const std::filesystem::path& dir, const std::map<std::string, std::string>& files);
