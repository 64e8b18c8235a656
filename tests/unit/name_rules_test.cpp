// Every system's name rules, run on the host: what the library's name check
// makes of a name on a header line on POSIX, DOS and Windows. The emulator
// tables only check that each program applies its own system's rules.
#include <gtest/gtest.h>

#include <string>

#include "backend.h"
#include "wild_match.h"
#include "zef.h"

namespace {

struct rules_case {
  std::string name;
  int posix, dos, windows; // 0: created; else the refusal
};

constexpr int ok = 0;
constexpr int outside = ZEF_NAME_OUTSIDE;
constexpr int control = ZEF_NAME_CONTROL;
constexpr int device = ZEF_NAME_DEVICE;
constexpr int wild = ZEF_NAME_WILDCARDS;
constexpr int temp = ZEF_NAME_TEMPORARY;
constexpr int other = ZEF_NAME_OTHER_FILE;

TEST(NameRules, HeaderNamesOnEverySystem) {
  const rules_case cases[] = {
      // Plain names and directories below the current one.
      {"x.bin", ok, ok, ok},
      {"sub/x.bin", ok, ok, ok},
      {"sub\\x.bin", ok, ok, ok},
      {"a..b", ok, other, ok},
      {"..x", ok, other, ok},
      // Absolute names and ".." components; "\" separates only where the
      // system says so, and a drive colon counts anywhere.
      {"/x.bin", outside, outside, outside},
      {"\\x.bin", ok, outside, outside},
      {"..", outside, outside, outside},
      {"../x", outside, outside, outside},
      {"sub/../../x", outside, outside, outside},
      {"..\\x", ok, outside, outside},
      {"sub\\..", ok, outside, outside},
      {"\\\\server\\share\\x", ok, outside, outside},
      {"C:x.bin", ok, outside, outside},
      {"sub/a:b", ok, outside, outside},
      // A component of dots only: DOS reads each dot past the first as one
      // more level up.
      {"...", ok, outside, outside},
      {"...\\x", ok, outside, outside},
      {"sub/..../x", ok, outside, outside},
      {".../x", ok, outside, outside},
      {"./x", ok, ok, ok},
      // "." and a name ending in a separator open a directory on Windows.
      {".", ok, ok, other},
      {"sub/.", ok, ok, other},
      {"sub/", ok, ok, other},
      {"sub\\", ok, ok, other},
      // A trailing dot or blank, which DOS and Windows drop: the file made
      // would carry another name than the header's.
      {"x...", ok, other, other},
      {"x.", ok, other, other},
      {"LONG~ZUA.BIN.", ok, other, other},
      {"x ", ok, other, other},
      {"sub./x", ok, other, other},
      {"sub \\x", ok, other, other},
      {"a b.c", ok, ok, ok},
      {".x", ok, ok, ok},
      // What DOS takes for no name at all: a second dot in a component, or a
      // character that DOS reserves.
      {"archive.tar.gz", ok, other, ok},
      {"sub.d.x/x", ok, other, ok},
      {"a|b.txt", ok, other, ok},
      {"a;b", ok, other, ok},
      {"sub\\a+b\\x", ok, other, ok},
      {"\"q\"", ok, other, ok},
      // Control characters anywhere are refused everywhere; where names are
      // UTF-8, the C1 and bidirectional controls too. DOS reads those bytes
      // as letters of its code page, and single bytes 0x80-0x9F are letters
      // everywhere.
      {"a\x1b[2Jb", control, control, control},
      {"x\x7f", control, control, control},
      {"a\xc2\x80"
       "b",
       control, ok, control}, // U+0080
      {"a\xc2\x9b"
       "2J",
       control, ok, control}, // U+009B, the 8-bit ESC [
      {"file.txt\xe2\x80\xae"
       "exe.js",
       control, other, control},                   // DOS: a second dot
      {"a\xd8\x9c", control, ok, control},         // U+061C
      {"a\xe2\x80\x8e", control, ok, control},     // U+200E
      {"a\xe2\x80\x8f", control, ok, control},     // U+200F
      {"a\xe2\x80\xaa", control, ok, control},     // U+202A
      {"a\xe2\x81\xa6", control, ok, control},     // U+2066
      {"sub/a\xe2\x81\xa9", control, ok, control}, // U+2069
      {"a\xc2\xa0", ok, ok, ok},                   // U+00A0, a blank that shows
      {"a\xe2\x80\x8d", ok, ok, ok},               // U+200D
      {"a\xe2\x80\xaf", ok, ok, ok},               // U+202F
      {"a\xe2\x81\xa5", ok, ok, ok},               // U+2065
      {"a\x85"
       "b\x9b",
       ok, ok, ok},
      {"a\xe2\x80", ok, ok, ok}, // a sequence cut short: single bytes
      // Device names: in any case, with any extension, in any directory,
      // and only as the whole part before the first dot.
      {"CON", ok, device, device},
      {"con.txt", ok, device, device},
      {"nul", ok, device, device},
      {"Aux.c", ok, device, device},
      {"prn", ok, device, device},
      {"COM1", ok, device, device},
      {"lpt9.x", ok, device, device},
      {"CLOCK$", ok, device, device},
      {"sub\\CON", ok, device, device},
      {"sub/con.h", ok, device, device},
      // Blanks before the dot or the end are dropped from a device name.
      {"nul .txt", ok, device, device},
      {"CON .log", ok, device, device},
      {"sub/con .h", ok, device, device},
      {"con ", ok, device, device},
      {"COM1  .x", ok, device, device},
      {"c on.txt", ok, ok, ok},
      {"CON:", ok, device, device},
      {"sub\\lpt1.txt:", ok, device, device},
      {"CON:x", ok, outside, outside},
      {"x:", ok, outside, outside},
      {"COM10", ok, ok, ok},
      {"LPT", ok, ok, ok},
      {"CONSOLE", ok, ok, ok},
      {"x.con", ok, ok, ok},
      {"CON\\x", ok, ok, ok},
      // The console's own names, port 0 and ports with a superscript digit
      // are devices on Windows only.
      {"CONIN$", ok, ok, device},
      {"conout$.bin", ok, ok, device},
      {"COM0", ok, ok, device},
      {"lpt0.txt", ok, ok, device},
      {"COM\xc2\xb9", ok, ok, device},
      {"lpt\xc2\xb3.x", ok, ok, device},
      {"COM\xc2\xb4", ok, ok, ok},
      // The same superscripts as single bytes of the Western ANSI code page,
      // which a name that is not UTF-8 is made in.
      {"COM\xb9.txt", ok, ok, device},
      {"LPT\xb2", ok, ok, device},
      {"COM\xb4", ok, ok, ok},
      {"COM\xc2\xb9x", ok, ok, ok},
      // Wildcards are no part of a name where the system reserves them.
      {"x?.bin", ok, wild, wild},
      {"*.bin", ok, wild, wild},
      {"sub\\*", ok, wild, wild},
      // The decoder's temporary files: ".zefunpack-" and exactly six letters
      // or digits (in any case where names fold case); on DOS ZEFUNPAC.$$0 to
      // $$9 in any case, also as DOS cuts a longer base or extension.
      {".zefunpack-a1B2c3", temp, ok, temp},
      {"sub/.zefunpack-zzzzzz", temp, ok, temp},
      {"sub\\.zefunpack-000000", ok, ok, temp},
      {".ZEFUNPACK-abc123", ok, ok, temp},
      {".zefunpack-abcde", ok, ok, ok},
      {".zefunpack-abcdefg", ok, ok, ok},
      {".zefunpack-abc_12", ok, ok, ok},
      {".zefunpack-abc\xc3\xa9", ok, ok, ok},
      {"zefunpack-abc123", ok, ok, ok},
      {".zefunpack-abc123/x", ok, ok, ok},
      {".zefunpack-abc123.", ok, other, other},
      {"ZEFUNPAC.$$0", ok, temp, ok},
      {"zefunpac.$$9", ok, temp, ok},
      {"SUB\\ZEFUNPAC.$$1", ok, temp, ok},
      {"zefunpacked.$$7z", ok, temp, ok},
      {"ZEFUNPAC .$$3", ok, temp, ok},
      {"ZEFUNPAC.$$", ok, ok, ok},
      {"ZEFUNPAC.$0", ok, ok, ok},
      {"ZEFUNPAC.$$A", ok, ok, ok},
      {"ZEFUNPA.$$0", ok, ok, ok},
      {"ZEFUNPAC$$0", ok, ok, ok},
      {"ZEFUNPAC.$$0\\X", ok, ok, ok},
      // The first rule that applies is the one reported.
      {"..\\CON", ok, outside, outside},
      {"CON\x01", control, control, control},
      {"CON.", ok, device, device},
      {"x?.", ok, wild, wild},
      {"ZEFUNPAC.$$0.", ok, temp, other},
  };
  for (const rules_case& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\"");
    EXPECT_EQ(zef_check_name(c.name.c_str(), ZEF_RULES_POSIX), c.posix) << "posix";
    EXPECT_EQ(zef_check_name(c.name.c_str(), ZEF_RULES_DOS), c.dos) << "dos";
    EXPECT_EQ(zef_check_name(c.name.c_str(), ZEF_RULES_WINDOWS), c.windows) << "windows";
  }
}

// What every encoder may write (ZEF_RULES_ENCODE): the POSIX rules, no
// blank, and in the order zef.h gives when several apply.
TEST(NameRules, NamesAnEncoderWrites) {
  constexpr int blank = ZEF_NAME_BLANK;
  const struct {
    std::string name;
    int reason;
  } cases[] = {
      {"x.bin", ok},
      {"sub/x.bin", ok},
      {"caf\xc3\xa9.txt", ok},
      {"a\x9b", ok},
      {"..\\x", ok}, // a POSIX decoder creates it under that name
      {"C:x", ok},
      {"CON", ok},
      {".ZEFUNPACK-abc123", ok},
      {"/etc/x", outside},
      {"a/../../x", outside},
      {"..", outside},
      {"sub/..", outside},
      {".zefunpack-abc123", temp},
      {"sub/.zefunpack-a1B2c3", temp},
      {"a b", blank},
      {"a\tb", control},
      {"a\xc2\x85", control},
      {"file.txt\xe2\x80\xae"
       "exe.js",
       control},
      {"/a b\x01", outside},
      {"a b\x01", control},
      {".zefunpack-abc123 ", blank},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zef_check_name(c.name.c_str(), ZEF_RULES_ENCODE), c.reason) << c.name;
}

// One longest name for every rule set: ZEF_NAME_MAX bytes are judged as any
// name, one more is too long before anything else counts.
TEST(NameRules, LongestName) {
  for (int rules : {ZEF_RULES_POSIX, ZEF_RULES_DOS, ZEF_RULES_WINDOWS, ZEF_RULES_ENCODE}) {
    std::string name(ZEF_NAME_MAX, 'n');
    EXPECT_EQ(zef_check_name(name.c_str(), rules), 0) << rules;
    name[0] = '/';
    EXPECT_EQ(zef_check_name(name.c_str(), rules), ZEF_NAME_OUTSIDE) << rules;
    name += "\x01";
    EXPECT_EQ(zef_check_name(name.c_str(), rules), ZEF_NAME_LONG) << rules;
  }
}

// What a caller can get wrong: no name, an empty one, a rule set that does
// not exist; and every reason has its text.
TEST(NameRules, CallerErrorsAndReasonTexts) {
  for (int rules : {ZEF_RULES_POSIX, ZEF_RULES_DOS, ZEF_RULES_WINDOWS}) {
    EXPECT_EQ(zef_check_name(nullptr, rules), ZEF_NAME_EMPTY);
    EXPECT_EQ(zef_check_name("", rules), ZEF_NAME_EMPTY);
  }
  for (int rules : {0, 5, -1})
    EXPECT_EQ(zef_check_name("x.bin", rules), ZEF_NAME_BAD_RULES) << rules;
  const struct {
    int reason;
    const char* text;
  } texts[] = {
      {ZEF_NAME_EMPTY, "Name is empty"},
      {ZEF_NAME_OUTSIDE, "Name leads outside the current directory"},
      {ZEF_NAME_CONTROL, "Name holds control characters"},
      {ZEF_NAME_DEVICE, "Name of a device"},
      {ZEF_NAME_WILDCARDS, "Name holds wildcards"},
      {ZEF_NAME_TEMPORARY, "Name of a temporary file"},
      {ZEF_NAME_OTHER_FILE, "Name of another file"},
      {ZEF_NAME_BAD_RULES, "Unknown name rules"},
      {ZEF_NAME_LONG, "Name is too long"},
      {ZEF_NAME_BLANK, "Name holds blanks"},
  };
  for (const auto& t : texts)
    EXPECT_STREQ(zef_name_reason(t.reason), t.text);
  EXPECT_EQ(zef_name_reason(0), nullptr);
  EXPECT_EQ(zef_name_reason(11), nullptr);
  EXPECT_EQ(zef_name_reason(-1), nullptr);
}

// A name as messages show it: what the name check counts as a control, and
// where names are UTF-8 single bytes 0x80-0x9F, each one "?"; DOS shows the
// bytes of its code page as they are. A small buffer gets whole characters
// and says how far it got.
TEST(NameRules, ShownNames) {
  const struct {
    std::string name, utf8, dos;
  } cases[] = {
      {"plain.txt", "plain.txt", "plain.txt"},
      {"a\x1b[2Jb\x7f", "a?[2Jb?", "a?[2Jb?"},
      {"file.txt\xe2\x80\xae"
       "exe.js",
       "file.txt?exe.js",
       "file.txt\xe2\x80\xae"
       "exe.js"},
      {"a\xc2\x9b\xd8\x9c\xe2\x80\x8f\xe2\x81\xa9", "a????",
       "a\xc2\x9b\xd8\x9c\xe2\x80\x8f\xe2\x81\xa9"},
      {"caf\xc3\xa9 \x82t\xe9", "caf\xc3\xa9 ?t\xe9", "caf\xc3\xa9 \x82t\xe9"},
      {"\xe2\x80", "\xe2?", "\xe2\x80"},
  };
  for (const auto& c : cases) {
    char out[64];
    size_t took = zef_shown_name(c.name.c_str(), ZEF_RULES_POSIX, out, sizeof out);
    EXPECT_EQ(took, c.name.size());
    EXPECT_EQ(out, c.utf8) << c.name;
    zef_shown_name(c.name.c_str(), ZEF_RULES_WINDOWS, out, sizeof out);
    EXPECT_EQ(out, c.utf8) << c.name;
    zef_shown_name(c.name.c_str(), ZEF_RULES_DOS, out, sizeof out);
    EXPECT_EQ(out, c.dos) << c.name;
  }
  // Exactly strlen + 1 bytes suffice; fewer give whole characters only.
  const char* name = "\xc3\xa9\xe2\x80\xaex";
  char out[8];
  EXPECT_EQ(zef_shown_name(name, ZEF_RULES_POSIX, out, 7), 6u);
  EXPECT_STREQ(out, "\xc3\xa9?x");
  EXPECT_EQ(zef_shown_name(name, ZEF_RULES_POSIX, out, 4), 5u);
  EXPECT_STREQ(out, "\xc3\xa9?");
  EXPECT_EQ(zef_shown_name(name, ZEF_RULES_POSIX, out, 2), 0u);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(zef_shown_name(nullptr, ZEF_RULES_POSIX, out, sizeof out), 0u);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(zef_shown_name(name, ZEF_RULES_POSIX, nullptr, 0), 0u);
}

// Wildcards in the last component of an argument, as the searches of the
// host and of Windows match them (case is folded before, where the system
// ignores it; DOS matches with its own search).
TEST(NameRules, WildcardsOnEverySystem) {
  struct {
    std::string pattern, name;
    bool posix, windows;
  } cases[] = {
      {"*", "x", true, true},
      {"*.ZEF", "A.ZEF", true, true},
      {"*.ZEF", "A.ZEF1", false, false}, // what an 8.3 alias would match
      {"A?.ZEF", "AB.ZEF", true, true},
      {"A?.ZEF", "A.ZEF", false, false},
      {"*.*", "README", false, true}, // ".*" stands for no extension too
      {"X.*", "X", false, true},
      {"X.*", "X.", true, true},
      {"*.*", ".PROFILE", true, true},
      {"**", "", true, true},
      {"*A*B", "XAYAB", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern + " against " + c.name);
    auto matches = [&](const name_rules& rules) {
      return wild_match(c.pattern.c_str(), c.name.c_str(),
                        [&](const char* rest) { return empty_rest(rest, rules); });
    };
    EXPECT_EQ(matches(posix_name_rules), c.posix);
    EXPECT_EQ(matches(windows_name_rules), c.windows);
  }
}

// Each backend's program applies the rule set it names; the host's are
// POSIX.
TEST(NameRules, HostAppliesPosixRules) {
  EXPECT_EQ(system_name_rules.header_names, ZEF_RULES_POSIX);
}

} // namespace
