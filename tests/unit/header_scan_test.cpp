// Header lines as the formatted scan "begin %*o %s" reads them.
#include <gtest/gtest.h>

#include <string>

#include "header_scan.h"

namespace {

struct scanned {
  header_scan_result r;
  std::string name;
};

scanned scan(const std::string& line, bool whole = true, size_t cap = 64) {
  std::string dest(cap, '#');
  header_scan_result r = scan_header(line.data(), line.size(), whole, dest.data(), cap);
  return {r, r == header_none ? "" : std::string(dest.c_str())};
}

TEST(HeaderScan, ReadsModeAndName) {
  struct {
    std::string line;
    header_scan_result r;
    std::string name;
  } cases[] = {
      {"begin 755 X\n", header_ok, "X"},
      {"begin 0 zero-mode\n", header_ok, "zero-mode"},
      {"begin 644 first second\n", header_ok, "first"},
      {"begin   755\t  spaced\n", header_ok, "spaced"},
      {"begin +7 signed\n", header_ok, "signed"},
      {"begin -7 signed\n", header_ok, "signed"},
      {"begin 755name\n", header_ok, "name"}, // no blank needed after the mode
      {"begin 7558 x\n", header_ok, "8"},     // the mode stops at the first non-octal digit
      {"begin 755 a\r\n", header_ok, "a"},
      // A zero byte is part of the name, shown as "?", and makes it refused.
      {std::string("begin 755 nu\0l next\n", 20), header_name_with_zero, "nu?l"},
      {std::string("begin 755 \0\n", 12), header_name_with_zero, "?"},
      // A line that does not end in a line feed was cut: no header.
      {"begin 755 dir/file.bin", header_none, ""},
      {"begin 755 notes\r", header_none, ""},
      {"begin here\n", header_none, ""},
      {"begin 8 x\n", header_none, ""},
      {"begin - x\n", header_none, ""},
      {"begin 755\n", header_none, ""},
      {"begin 755   \n", header_none, ""},
      {"begin \n", header_none, ""},
  };
  for (auto& k : cases) {
    scanned s = scan(k.line);
    EXPECT_EQ(s.r, k.r) << k.line;
    EXPECT_EQ(s.name, k.name) << k.line;
  }
}

TEST(HeaderScan, NamesThatDoNotFitAreNeverCut) {
  // 7 characters fit a buffer of 8 with the terminating zero; 8 do not.
  EXPECT_EQ(scan("begin 755 1234567\n", true, 8).r, header_ok);
  scanned s = scan("begin 755 12345678\n", true, 8);
  EXPECT_EQ(s.r, header_name_too_long);
  EXPECT_EQ(s.name, "1234567");
  // A name running to the end of a line that was read only in part.
  EXPECT_EQ(scan("begin 755 abc", false).r, header_name_too_long);
  EXPECT_EQ(scan("begin 755 abc more", false).r, header_ok);
}

} // namespace
