// The line kernels: the scalar reference against worked examples, and every
// SIMD kernel this processor can run against the scalar reference, byte for
// byte, with guards around the buffers to catch reads and writes outside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "lines.h"
#if defined(__x86_64__)
#include "x86/cores.h"
#endif

namespace {

std::vector<unsigned char> random_data(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<unsigned char> v(n);
  for (auto& b : v)
    b = static_cast<unsigned char>(gen());
  return v;
}

std::string encode_one(const std::string& bytes) {
  // Exactly n bytes on the heap, so that a read past them is caught by the
  // sanitizer build.
  std::vector<unsigned char> src(bytes.begin(), bytes.end());
  char out[1 + 21 * 4 + 2 + 1];
  size_t len = encode_line(src.data(), src.size(), out);
  return std::string(out, len);
}

TEST(EncodeLine, WritesCountGroupsAndCrLf) {
  struct {
    std::string bytes, line;
  } cases[] = {
      {"", "`\r\n"},
      {"a", "!80``\r\n"},
      {"ab", "\"86(`\r\n"},
      {"abc", "#86)C\r\n"},
      {std::string(3, '\0'), "#````\r\n"},
      {"\xff\xfe\xfd", "#__[]\r\n"},
      {"abcd", "$86)C9```\r\n"},
  };
  for (auto& k : cases)
    EXPECT_EQ(encode_one(k.bytes), k.line) << k.line;
}

TEST(EncodeLine, LengthFollowsTheCountUpTo63) {
  for (size_t n = 0; n <= 63; ++n) {
    std::vector<unsigned char> src(n, 0xAB);
    std::string line = encode_one(std::string(src.begin(), src.end()));
    ASSERT_EQ(line.size(), 1 + (n + 2) / 3 * 4 + 2) << n;
    EXPECT_EQ(line.front(), n ? char(n + 0x20) : '`') << n;
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n") << n;
    EXPECT_EQ(line.find(' '), std::string::npos) << n;
  }
}

// Runs one kernel over `blocks` full blocks of `data` and returns what it
// wrote, after checking that the guard bytes on either side are untouched.
// The blocks start `shift` bytes into their buffer and end at its end, and
// the text is written `shift` bytes past a 64-byte guard.
std::string run_encoder(encode_lines_fn* kernel, const std::vector<unsigned char>& data,
                        size_t blocks, size_t shift = 0) {
  std::vector<unsigned char> src(shift, 0xA5);
  src.insert(src.end(), data.begin(), data.begin() + long(blocks * line_bytes));
  const size_t guard = 64 + shift;
  std::string out(blocks * full_line_chars + 2 * guard, '\x5a');
  kernel(src.data() + shift, blocks, out.data() + guard);
  EXPECT_EQ(out.substr(0, guard), std::string(guard, '\x5a'));
  EXPECT_EQ(out.substr(out.size() - guard), std::string(guard, '\x5a'));
  return out.substr(guard, blocks * full_line_chars);
}

TEST(EncodeLines, ScalarIsOneLinePerBlock) {
  std::vector<unsigned char> data = random_data(3 * line_bytes, 7);
  std::string lines = run_encoder(encode_lines_scalar, data, 3);
  std::string expected;
  for (size_t b = 0; b < 3; ++b)
    expected += encode_one(std::string(data.begin() + long(b * line_bytes),
                                       data.begin() + long((b + 1) * line_bytes)));
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(lines.substr(0, 1), "M");
}

TEST(EncodeLines, EveryKernelMatchesTheScalarReference) {
  size_t count = 0;
  const line_kernels* kernels = all_line_kernels(&count);
  ASSERT_GE(count, 1u);
  EXPECT_STREQ(kernels[0].name, "scalar");
  // Random data, and the values at the ends of the mapping: all zero bits
  // ("`", the value that must not become a blank) and all one bits.
  std::vector<std::vector<unsigned char>> inputs = {
      random_data(40 * line_bytes, 1), random_data(40 * line_bytes, 2),
      std::vector<unsigned char>(40 * line_bytes),
      std::vector<unsigned char>(40 * line_bytes, 0xFF)};
  for (size_t k = 1; k < count; ++k) {
    if (!kernels[k].usable()) {
      std::printf("kernel %s: not supported by this processor, not tested\n", kernels[k].name);
      continue;
    }
    // Block counts around the kernels' steps (the first and last lines of a
    // call can take another path than those between), at starts of every
    // alignment a vector load or store can meet.
    for (auto& data : inputs)
      for (size_t blocks : {0, 1, 2, 3, 4, 5, 7, 8, 9, 40})
        for (size_t shift : {0, 1, 3, 4, 13, 31, 32, 63})
          EXPECT_EQ(run_encoder(kernels[k].encode, data, blocks, shift),
                    run_encoder(encode_lines_scalar, data, blocks, shift))
              << kernels[k].name << ", " << blocks << " blocks, shifted " << shift;
  }
}

TEST(ChooseLineKernels, AForcedSetIsTakenOnlyWhenTheProcessorRunsIt) {
  size_t count = 0;
  const line_kernels* kernels = all_line_kernels(&count);
  const line_kernels* automatic = kernels;
  for (size_t k = 0; k < count; ++k)
    if (kernels[k].usable() && kernels[k].taken()) automatic = &kernels[k];
  EXPECT_EQ(choose_line_kernels(nullptr), automatic);
  // Names that are no set, among them prefixes and extensions of set names.
  for (const char* name : {"", "bogus", "AVX2", "avx", "avx2 ", "scalar2", "scala"})
    EXPECT_EQ(choose_line_kernels(name), automatic) << name;
  // A set the automatic choice passes over is still taken when named.
  for (size_t k = 0; k < count; ++k)
    EXPECT_EQ(choose_line_kernels(kernels[k].name), kernels[k].usable() ? &kernels[k] : automatic)
        << kernels[k].name;
}

#if defined(__x86_64__)
TEST(ChooseLineKernels, CoresThatSplitWideVectorsAreToldByVendorFamilyAndModel) {
  struct {
    const char* core;
    bool amd_design;
    unsigned signature, family, model;
    bool splits;
  } cases[] = {
      {"Zen (first server generation)", true, 0x00800F12, 0x17, 0x01, true},
      {"Zen+", true, 0x00800F82, 0x17, 0x08, true},
      {"Zen APU", true, 0x00810F10, 0x17, 0x11, true},
      {"Zen+ APU", true, 0x00810F81, 0x17, 0x18, true},
      {"Zen 2 (server)", true, 0x00830F10, 0x17, 0x31, false},
      {"Zen 2 (desktop)", true, 0x00870F10, 0x17, 0x71, false},
      {"Zen 3", true, 0x00A20F10, 0x19, 0x21, false},
      {"AMD family 15h with AVX2", true, 0x00660F01, 0x15, 0x60, true},
      {"Hygon family 18h", true, 0x00900F01, 0x18, 0x00, true},
      {"Intel family 6", false, 0x000806F8, 6, 0x8F, false},
      {"an Intel signature that reads as AMD family 17h", false, 0x00800F12, 0x17, 0x01, false},
  };
  for (auto& k : cases) {
    x86_core c = core_of(k.amd_design, k.signature);
    EXPECT_EQ(c.family, k.family) << k.core;
    EXPECT_EQ(c.model, k.model) << k.core;
    EXPECT_EQ(splits_wide_vectors(c), k.splits) << k.core;
  }
}
#endif

TEST(EncodeLines, ChosenKernelIsUsable) {
  const line_kernels* chosen = chosen_line_kernels();
  EXPECT_TRUE(chosen->usable()) << chosen->name;
  std::printf("kernels chosen for this processor: %s\n", chosen->name);
}

} // namespace

namespace {

std::string decode_one(const std::string& line) {
  std::vector<char> text(line.begin(), line.end()); // exactly the line, for the sanitizer
  unsigned char out[64];
  size_t n = decode_line(text.data(), text.size(), out);
  return std::string(reinterpret_cast<char*>(out), n);
}

TEST(DecodeLine, RestoresMissingPositionsAsBlanks) {
  struct {
    std::string line, bytes;
  } cases[] = {
      {"#86)C", "abc"},
      {"#", std::string(3, '\0')},  // every data character stripped
      {"$86)C9", "abcd"},           // the last two stripped
      {"$86)C9  ", "abcd"},         // blanks read as zero
      {"#86)Cxyz", "abc"},          // text past the groups is never read
      {"!80", "a"},                 // a final group cut short
      {"a86)C", "a"},               // "a" counts 1, by the same arithmetic
      {"_", std::string(63, '\0')}, // the highest count, nothing after it
  };
  for (auto& k : cases)
    EXPECT_EQ(decode_one(k.line), k.bytes) << k.line;
}

TEST(DecodeLine, UndoesEncodeLineForEveryCountAlsoWhenBlanksWereStripped) {
  std::mt19937 gen(5);
  for (size_t n = 1; n <= 63; ++n)
    for (int round = 0; round < 20; ++round) {
      std::vector<unsigned char> data = random_data(n, unsigned(gen()));
      if (round % 4 == 0) std::fill(data.begin() + long(n / 2), data.end(), 0);
      char text[1 + 21 * 4 + 2];
      size_t len = encode_line(data.data(), n, text) - 2; // without CR LF
      std::string line(text, len), stripped = line;
      for (size_t i = 1; i < stripped.size(); ++i)
        if (stripped[i] == '`') stripped[i] = ' ';
      stripped.erase(stripped.find_last_not_of(' ') + 1);
      std::string want(data.begin(), data.end());
      EXPECT_EQ(decode_one(line), want) << n;
      EXPECT_EQ(decode_one(stripped), want) << n << " " << stripped;
    }
}

struct decoded {
  std::string bytes;
  size_t used;
};

// Runs a kernel over text until it takes no more, with `room` bytes of output
// room on each call, and checks that it never writes past the room. With
// through_stops, a line the kernel stops before (a zero-count line) is marked
// in the bytes and stepped over, so that the rest of the text is decoded too.
decoded run_decoder(decode_lines_fn* kernel, const std::string& text, size_t room,
                    bool through_stops = false) {
  std::vector<char> in(text.begin(), text.end());
  decoded d{"", 0};
  for (;;) {
    std::vector<unsigned char> out(room + 64, 0x5a);
    size_t used = 0;
    size_t made = kernel(in.data() + d.used, in.size() - d.used, out.data(), room, &used);
    EXPECT_LE(made, room);
    EXPECT_EQ(std::string(out.begin() + long(room), out.end()), std::string(64, '\x5a'));
    d.bytes.append(reinterpret_cast<char*>(out.data()), made);
    d.used += used;
    if (used != 0) continue;
    size_t lf = text.find('\n', d.used);
    if (!through_stops || lf == std::string::npos) return d;
    d.bytes += "|stop at " + std::to_string(d.used) + "|";
    d.used = lf + 1;
  }
}

TEST(DecodeLines, ScalarStopsWhereTheLoopInTheProgramMustTakeOver) {
  struct {
    std::string text, bytes;
    size_t used;
  } cases[] = {
      {"#86)C\n`\nend\n", "abc", 6}, // before the zero-count line
      {"#86)C\n \n", "abc", 6},      // a blank count is a zero count
      {"\n\n#86)C\n\n", "abc", 9},   // empty lines are skipped
      {"#86)C\n#86)", "abc", 6},     // before a line without its line feed
      {"", "", 0},
  };
  for (auto& k : cases) {
    decoded d = run_decoder(decode_lines_scalar, k.text, 64);
    EXPECT_EQ(d.bytes, k.bytes) << k.text;
    EXPECT_EQ(d.used, k.used) << k.text;
  }
  std::vector<char> text = {'M', '\n'};
  unsigned char out[64];
  size_t used = 1;
  EXPECT_EQ(decode_lines_scalar(text.data(), 2, out, 44, &used), 0u); // 45 bytes do not fit
  EXPECT_EQ(used, 0u);
}

// Text as a damaged section's data lines read back: every count 0..63, full
// and stripped lines, blanks for "`", trailing text (some lines longer than
// 64 and 86 characters), empty lines, lines of arbitrary characters, count
// characters of any value, and a last line cut short.
std::string damaged_lines(unsigned seed, size_t lines) {
  std::mt19937 gen(seed);
  std::string text;
  for (size_t l = 0; l < lines; ++l) {
    size_t n = gen() % 3 ? line_bytes : 1 + gen() % 63;
    std::vector<unsigned char> data = random_data(n, unsigned(gen()));
    char buf[1 + 21 * 4 + 2];
    std::string line(buf, encode_line(data.data(), n, buf) - 2);
    switch (gen() % 8) {
    case 0: // blanks for "`" and trailing blanks stripped
      for (size_t i = 1; i < line.size(); ++i)
        if (line[i] == '`' || gen() % 4 == 0) line[i] = ' ';
      line.erase(line.find_last_not_of(' ') + 1);
      break;
    case 1: // cut anywhere
      line.resize(1 + gen() % line.size());
      break;
    case 2: // trailing text, up to well past the line buffer
      line += std::string(gen() % 100, char('!' + gen() % 60));
      break;
    case 3: // arbitrary characters except the line feed
      for (size_t i = 1; i < line.size(); ++i) {
        char c = char(gen());
        line[i] = c == '\n' ? 'x' : c;
      }
      break;
    case 4:
      text += "\n";
      break;
    case 5: // any count character: counts 0..63, also from bytes above 0x7f
      line[0] = char(gen() % 256);
      if (line[0] == '\n') line[0] = '`';
      break;
    default:
      break;
    }
    text += line + "\n";
  }
  text += "M86)C"; // no line feed: the kernels stop before it
  return text;
}

TEST(DecodeLines, EveryKernelMatchesTheScalarReference) {
  size_t count = 0;
  const line_kernels* kernels = all_line_kernels(&count);
  std::vector<std::string> texts = {damaged_lines(1, 400), damaged_lines(2, 400),
                                    damaged_lines(3, 3), std::string(62 * 3, 'M')};
  for (int full = 0; full < 70; ++full) { // full lines, then each kind of line ending the text
    std::vector<unsigned char> data =
        random_data(line_bytes * size_t(full % 7 + 1), unsigned(full));
    std::string text(data.size() / line_bytes * full_line_chars, '\0');
    encode_lines_scalar(data.data(), data.size() / line_bytes, text.data());
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    texts.push_back(text.substr(0, text.size() - size_t(full) % 64));
  }
  // Runs of full lines with one line spoiled at each place of a run: a
  // kernel that takes several lines in one step must see every one of them.
  std::vector<unsigned char> run = random_data(9 * line_bytes, 99);
  std::string clean(9 * full_line_chars, '\0');
  encode_lines_scalar(run.data(), 9, clean.data());
  clean.erase(std::remove(clean.begin(), clean.end(), '\r'), clean.end());
  for (size_t line = 0; line < 9; ++line)
    for (std::string spoil : {"lf early", "char more", "count L", "count N"}) {
      std::string text = clean;
      size_t at = line * (full_line_chars - 1);
      if (spoil == "lf early") text[at + 30] = '\n';
      if (spoil == "char more") text.insert(at + 10, "!");
      if (spoil == "count L") text[at] = 'L';
      if (spoil == "count N") text[at] = 'N';
      texts.push_back(text);
    }
  // A run cut at every length from three lines to nine: the kernels' steps
  // of several lines meet the end of the text at every place.
  for (size_t cut = 3 * (full_line_chars - 1); cut <= clean.size(); ++cut)
    texts.push_back(clean.substr(0, cut));
  for (size_t k = 1; k < count; ++k) {
    if (!kernels[k].usable()) continue;
    for (size_t t = 0; t < texts.size(); ++t)
      for (size_t room : {64, 100, 199, 200, 4096}) {
        decoded want = run_decoder(decode_lines_scalar, texts[t], room, true);
        decoded got = run_decoder(kernels[k].decode, texts[t], room, true);
        EXPECT_EQ(got.used, want.used) << kernels[k].name << ", text " << t << ", room " << room;
        EXPECT_EQ(got.bytes, want.bytes) << kernels[k].name << ", text " << t << ", room " << room;
      }
  }
}

TEST(DropCarriageReturns, EveryKernelDropsEveryCarriageReturn) {
  size_t count = 0;
  const line_kernels* kernels = all_line_kernels(&count);
  std::mt19937 gen(9);
  for (size_t n : {0, 1, 2, 63, 64, 65, 127, 128, 129, 1000}) {
    for (int density : {0, 1, 8, 64}) { // carriage returns per 64 bytes
      std::string text(n, '\0');
      for (auto& c : text)
        c = gen() % 64 < unsigned(density) ? '\r' : char(gen());
      std::string want;
      for (char c : text)
        if (c != '\r') want += c;
      for (size_t k = 0; k < count; ++k) {
        if (!kernels[k].usable()) continue;
        std::vector<unsigned char> buf(text.begin(), text.end());
        size_t kept = kernels[k].drop_crs(buf.data(), buf.size());
        EXPECT_EQ(std::string(buf.begin(), buf.begin() + long(kept)), want)
            << kernels[k].name << ", " << n << " bytes, density " << density;
      }
    }
  }
}

} // namespace

namespace {

// A run of `lines` random full lines as written, CR LF line ends.
std::string full_run(size_t lines, unsigned seed) {
  std::vector<unsigned char> data = random_data(lines * line_bytes, seed);
  std::string text(lines * full_line_chars, '\0');
  encode_lines_scalar(data.data(), lines, text.data());
  return text;
}

std::string without_crs(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

TEST(DecodeFullLines, ScalarTakesOnlyLinesTheReadingRulesLeaveAlone) {
  const std::string run = full_run(4, 11), line = run.substr(0, full_line_chars);
  const std::string data = line.substr(1, 60);
  std::string tail(64, '#'); // enough text after the lines for them to be taken
  struct {
    const char* what;
    std::string text;
    size_t used; // characters taken
  } cases[] = {
      {"CR LF lines", run + tail, 4 * full_line_chars},
      {"LF lines", without_crs(run) + tail, 4 * (full_line_chars - 1)},
      {"mixed line ends", line + "M" + data + "\n" + line + tail, 3 * full_line_chars - 1},
      {"CR among the data", "M" + data.substr(0, 30) + "\r" + data.substr(31) + "\r\n" + tail, 0},
      {"Ctrl-Z among the data", "M" + data.substr(0, 59) + "\x1a\r\n" + tail, 0},
      {"Ctrl-Z at the line end", line + "M" + data + "\x1a\n" + tail, full_line_chars},
      {"CR CR LF", line + "M" + data + "\r\r\n" + tail, full_line_chars},
      {"tab among the data", "M\t" + data.substr(1) + "\r\n" + tail, 0},
      {"count not M", line + "L" + data + "\r\n" + tail, full_line_chars},
      {"line one longer", line + "M" + data + "!\r\n" + tail, full_line_chars},
      {"line one shorter", line + "M" + data.substr(1) + "\r\n" + tail, full_line_chars},
      {"zero-count line", line + "`\r\nend\r\n" + tail, full_line_chars},
      {"empty line", line + "\r\n" + line + tail, full_line_chars},
      {"text ends within the loads of the last line", run, 3 * full_line_chars},
  };
  for (auto& k : cases) {
    decoded got = run_decoder(decode_full_lines_scalar, k.text, 4096);
    EXPECT_EQ(got.used, k.used) << k.what;
    // Whatever is taken decodes as it would once carriage returns are dropped.
    decoded want = run_decoder(decode_lines_scalar, without_crs(k.text.substr(0, got.used)), 4096);
    EXPECT_EQ(got.bytes, want.bytes) << k.what;
    EXPECT_EQ(got.bytes.size(), got.used / (full_line_chars - 1) * line_bytes) << k.what;
  }
  // The room: every line needs decode_room_min bytes left.
  std::string text = run + tail;
  unsigned char out[2 * line_bytes + decode_room_min];
  size_t used = 0;
  EXPECT_EQ(decode_full_lines_scalar(text.data(), text.size(), out, line_bytes + 63, &used),
            line_bytes);
  EXPECT_EQ(used, full_line_chars);
}

TEST(DecodeFullLines, EveryKernelMatchesTheScalarReference) {
  size_t count = 0;
  const line_kernels* kernels = all_line_kernels(&count);
  const std::string run = full_run(11, 12);
  std::vector<std::string> texts = {run, without_crs(run), full_run(40, 13) + "`\r\nend\r\n"};
  for (size_t cut = 0; cut < 3 * full_line_chars; ++cut) // every length near the end
    texts.push_back(run.substr(0, 5 * full_line_chars + cut));
  // One line spoiled at each place of a run, so that a kernel that takes
  // several lines in one step must see every one of them; with CR LF and
  // with LF line ends.
  for (size_t line = 0; line < 11; ++line)
    for (int spoil = 0; spoil < 9; ++spoil)
      for (bool crlf : {true, false}) {
        std::string text = crlf ? run : without_crs(run);
        size_t at = line * (crlf ? full_line_chars : full_line_chars - 1);
        const char* marks[] = {"\r", "\x1a", "\n", "\x1b", "\x80", "\t"};
        if (spoil < 6) text[at + 1 + (line * 7 + size_t(spoil) * 13) % 60] = marks[spoil][0];
        if (spoil == 6) text[at] = 'N';
        if (spoil == 7) text[at + 61] = '\x1a';     // the line end
        if (spoil == 8) text.insert(at + 61, "\r"); // CR CR LF or CR LF
        texts.push_back(text);
      }
  std::vector<std::string> damaged = {damaged_lines(4, 300), damaged_lines(5, 300)};
  std::mt19937 gen(14);
  for (std::string& t : damaged) // with CR LF line ends, and carriage returns elsewhere
    for (size_t i = t.size(); i-- > 0;)
      if (t[i] == '\n' || gen() % 97 == 0) t.insert(i, "\r");
  texts.insert(texts.end(), damaged.begin(), damaged.end());
  for (size_t k = 0; k < count; ++k) {
    if (!kernels[k].usable() || !kernels[k].decode_full) continue;
    for (size_t t = 0; t < texts.size(); ++t)
      for (size_t room : {64, 108, 199, 200, 4096}) {
        decoded want = run_decoder(decode_full_lines_scalar, texts[t], room, true);
        decoded got = run_decoder(kernels[k].decode_full, texts[t], room, true);
        EXPECT_EQ(got.used, want.used) << kernels[k].name << ", text " << t << ", room " << room;
        EXPECT_EQ(got.bytes, want.bytes) << kernels[k].name << ", text " << t << ", room " << room;
      }
  }
}

} // namespace

namespace {

// A run of full lines with one character replaced, at every place of each
// of its first five lines (count, data characters, line end), by each of
// the characters the kernels' checks look for or must let through: the
// steps that take several lines at once must see every place of every line.
void spoil_every_place(const std::string& run, size_t line, const std::string& marks, size_t lines,
                       std::vector<std::string>& texts) {
  for (size_t i = 0; i < lines; ++i)
    for (size_t at = 0; at < line; ++at)
      for (char mark : marks) {
        std::string text = run;
        text[i * line + at] = mark;
        texts.push_back(text);
      }
}

TEST(LineKernels, EveryPlaceOfARunIsSeenByEveryKernel) {
  size_t count = 0;
  const line_kernels* kernels = all_line_kernels(&count);
  const std::string crlf = full_run(7, 21), lf = without_crs(crlf);
  // Read as the decoder's buffer holds text: carriage returns dropped.
  std::vector<std::string> lf_texts, full_texts;
  spoil_every_place(lf, full_line_chars - 1, std::string("\n\x1a\x01\x1b `\xff", 7), 5, lf_texts);
  // As it arrived: CR LF and LF lines, carriage returns and Ctrl-Z anywhere.
  spoil_every_place(crlf, full_line_chars, std::string("\r\n\x1a\x1b `", 6), 5, full_texts);
  spoil_every_place(lf, full_line_chars - 1, std::string("\r\n\x1a\x1b", 4), 5, full_texts);
  for (size_t k = 1; k < count; ++k) {
    if (!kernels[k].usable()) continue;
    for (const std::string& text : lf_texts) {
      decoded want = run_decoder(decode_lines_scalar, text, 4096, true);
      decoded got = run_decoder(kernels[k].decode, text, 4096, true);
      ASSERT_EQ(got.used, want.used) << kernels[k].name << ": " << text;
      ASSERT_EQ(got.bytes, want.bytes) << kernels[k].name << ": " << text;
    }
    if (!kernels[k].decode_full) continue;
    for (const std::string& text : full_texts) {
      decoded want = run_decoder(decode_full_lines_scalar, text, 4096, true);
      decoded got = run_decoder(kernels[k].decode_full, text, 4096, true);
      ASSERT_EQ(got.used, want.used) << kernels[k].name << ": " << text;
      ASSERT_EQ(got.bytes, want.bytes) << kernels[k].name << ": " << text;
    }
  }
}

} // namespace
