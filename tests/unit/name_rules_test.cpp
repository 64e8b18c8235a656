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
      {"a..b", ok, ok, ok},
      {"..x", ok, ok, ok},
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
      {".", ok, ok, ok},
      {"./x", ok, ok, ok},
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
      // Control characters anywhere are refused everywhere.
      {"a\x1b[2Jb", control, control, control},
      {"x\x7f", control, control, control},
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

// What a caller can get wrong: no name, an empty one, a rule set that does
// not exist; and every reason has its text.
TEST(NameRules, CallerErrorsAndReasonTexts) {
  for (int rules : {ZEF_RULES_POSIX, ZEF_RULES_DOS, ZEF_RULES_WINDOWS}) {
    EXPECT_EQ(zef_check_name(nullptr, rules), ZEF_NAME_EMPTY);
    EXPECT_EQ(zef_check_name("", rules), ZEF_NAME_EMPTY);
  }
  for (int rules : {0, 4, -1})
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
  };
  for (const auto& t : texts)
    EXPECT_STREQ(zef_name_reason(t.reason), t.text);
  EXPECT_EQ(zef_name_reason(0), nullptr);
  EXPECT_EQ(zef_name_reason(9), nullptr);
  EXPECT_EQ(zef_name_reason(-1), nullptr);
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
