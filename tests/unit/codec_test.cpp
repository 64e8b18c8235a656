// The section codec through its public interface: whole sections, the header
// scan, the ways a section can end, and results that do not depend on how
// the text or the room is cut into pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "zef.h"

namespace {

struct decoded {
  int r;
  std::string name;
  std::string data;
};

decoded decode_all(const std::string& text, size_t name_size = 64) {
  std::string name(name_size, '#');
  std::string out(ZEF_DECODE_MAX(text.size()), '\0');
  size_t got = 0;
  int r = zef_decode_all(text.data(), text.size(), name.data(), name_size, out.data(), out.size(),
                         &got);
  return {r, name.c_str(), out.substr(0, got)};
}

// Feeds text in pieces that end at the offsets in cuts (rising) and at its
// end, and takes the bytes through room of `cap` bytes, the way a program
// with small buffers would.
decoded decode_cut(const std::string& text, const std::vector<size_t>& cuts, size_t cap) {
  zef_decoder d;
  char name[64];
  zef_decoder_init(&d, name, sizeof name);
  std::vector<unsigned char> room(cap);
  std::string data;
  size_t at = 0, next = 0;
  int headers = 0;
  for (;;) {
    while (next < cuts.size() && cuts[next] <= at)
      ++next;
    size_t piece = (next < cuts.size() ? cuts[next] : text.size()) - at, used = 0, got = 0;
    int r = at < text.size() || piece
                ? zef_decode(&d, text.data() + at, piece, &used, room.data(), cap, &got)
                : zef_decode_end(&d, room.data(), cap, &got);
    at += used;
    data.append(room.begin(), room.begin() + long(got));
    if (r == ZEF_HEADER) ++headers;
    if (r >= ZEF_COMPLETE) {
      EXPECT_LE(headers, 1);
      return {r, r == ZEF_NO_BEGIN ? "" : name, data};
    }
    if (r == ZEF_NEED_INPUT && at == text.size()) {
      // The end of the input, possibly after a header line without a line
      // feed or with bytes still to deliver.
      for (;;) {
        r = zef_decode_end(&d, room.data(), cap, &got);
        data.append(room.begin(), room.begin() + long(got));
        if (r >= ZEF_COMPLETE) return {r, r == ZEF_NO_BEGIN ? "" : name, data};
      }
    }
  }
}

// Pieces of `chunk` characters.
decoded decode_in_pieces(const std::string& text, size_t chunk, size_t cap) {
  std::vector<size_t> cuts;
  for (size_t at = chunk; at < text.size(); at += chunk)
    cuts.push_back(at);
  return decode_cut(text, cuts, cap);
}

std::string encode_all(const std::string& data, const char* name = "X") {
  std::string text(zef_encoded_size(name, 0755, data.size()), '\0');
  size_t len = zef_encode_all(name, 0755, data.data(), data.size(), text.data(), text.size());
  EXPECT_EQ(len, text.size());
  return text;
}

std::string bytes_of(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t k = 0; k < n; ++k)
    s[k] = char((k * 131 + seed * 7 + (k >> 5)) & 0xFF);
  return s;
}

TEST(Encode, WritesTheSectionAsDocumented) {
  EXPECT_EQ(encode_all("abc"), "begin 755 X\r\n#86)C\r\n`\r\nend\r\n");
  EXPECT_EQ(encode_all(""), "begin 755 X\r\n`\r\nend\r\n");
  EXPECT_EQ(encode_all(std::string("\xff\xfe\xfd", 3)), "begin 755 X\r\n#__[]\r\n`\r\nend\r\n");
  std::string full = encode_all(std::string(45, '\0'));
  EXPECT_EQ(full, "begin 755 X\r\nM" + std::string(60, '`') + "\r\n`\r\nend\r\n");
  char header[32];
  EXPECT_EQ(zef_encode_header("a.b", 0644, header, sizeof header), 15u);
  EXPECT_EQ(std::string(header, 15), "begin 644 a.b\r\n");
  EXPECT_EQ(zef_encode_header("a.b", 0644, nullptr, 0), 15u); // measured, not written
}

TEST(Encode, RefusesNamesThatWouldNotReadBack) {
  // What ZEF_RULES_ENCODE refuses (NameRules has the whole table); the
  // longest name is written, one byte more is not.
  std::string longest(ZEF_NAME_MAX, 'n'), longer(ZEF_NAME_MAX + 1, 'n');
  for (const char* bad :
       {"", "a b", "a\tb", "a\nb", "a\rb", "a\x7f", "/etc/x", "a/../../x", ".zefunpack-abc123",
        "a\xe2\x80\xae"
        "b",
        longer.c_str()}) {
    EXPECT_FALSE(zef_name_ok(bad)) << bad;
    EXPECT_EQ(zef_encode_header(bad, 0755, nullptr, 0), 0u);
    EXPECT_EQ(zef_encoded_size(bad, 0755, 10), 0u);
  }
  EXPECT_TRUE(zef_name_ok("caf\xc3\xa9.txt"));
  EXPECT_EQ(zef_encode_header(longest.c_str(), 0755, nullptr, 0), ZEF_NAME_MAX + 12u);
  char small[8];
  EXPECT_EQ(zef_encode_all("X", 0755, "abc", 3, small, sizeof small), 0u); // too small
}

TEST(Encode, StreamingInAnyPiecesGivesTheOneShotSection) {
  std::string data = bytes_of(1000, 1);
  std::string whole = encode_all(data);
  for (size_t piece : {1u, 2u, 44u, 45u, 46u, 100u, 1000u}) {
    zef_encoder e;
    zef_encoder_init(&e);
    std::string text(zef_encode_header("X", 0755, nullptr, 0), '\0');
    zef_encode_header("X", 0755, text.data(), text.size());
    for (size_t at = 0; at < data.size(); at += piece) {
      size_t n = std::min(piece, data.size() - at);
      std::string out(ZEF_ENCODE_MAX(n), '\0');
      text += out.substr(0, zef_encode(&e, data.data() + at, n, out.data()));
    }
    char end[ZEF_ENCODE_END_MAX];
    text += std::string(end, zef_encode_end(&e, end));
    EXPECT_EQ(text, whole) << piece;
  }
}

TEST(Encode, FlushWritesHeldBytesAsAShorterLine) {
  zef_encoder e;
  zef_encoder_init(&e);
  char out[ZEF_ENCODE_MAX(50)];
  EXPECT_EQ(zef_encode(&e, "ab", 2, out), 0u);
  EXPECT_EQ(std::string(out, zef_encode_flush(&e, out)), "\"86(`\r\n");
  EXPECT_EQ(zef_encode_flush(&e, out), 0u);
  EXPECT_EQ(std::string(out, zef_encode_end(&e, out)), "`\r\nend\r\n");
}

// Sizes worked out in a type wide enough that nothing wraps: 128 bits where
// size_t has 64, 64 bits where it has 32 (the 32-bit ARM build runs this too).
#if SIZE_MAX > 0xFFFFFFFFu
__extension__ typedef unsigned __int128 wide;
#else
typedef unsigned long long wide;
#endif

// A size as the library must give it: exact when it fits a size_t, else 0.
size_t fitted(wide exact) {
  return exact <= SIZE_MAX ? size_t(exact) : 0;
}

wide encoded_size_wide(size_t name_len, size_t n) {
  wide last = n % 45, header = 6 + 3 + 1 + name_len + 2; // "begin 755 " name CR LF
  return header + wide(n / 45) * 63 + (last ? 1 + (last + 2) / 3 * 4 + 2 : 0) + 3 + 5;
}

TEST(Sizes, AreExactOrZeroNeverWrapped) {
  // Around the documented bounds of both word sizes, and the length that a
  // 32-bit build once sized as 80 characters.
  const size_t ns[] = {0,
                       1,
                       45,
                       136348167,
                       136348168,
                       3067833779u,
                       3067833780u,
                       3067833825u,
                       SIZE_MAX / 2,
                       size_t(585610922974906399ull),
                       size_t(585610922974906400ull),
                       size_t(13176245766935393999ull),
                       size_t(13176245766935394000ull),
                       SIZE_MAX - 8,
                       SIZE_MAX};
  for (size_t n : ns) {
    EXPECT_EQ(ZEF_ENCODE_MAX(n), fitted((wide(n / 45) + 1) * 63)) << n;
    EXPECT_EQ(ZEF_DECODE_MAX(n), fitted((wide(n / 2) + 1) * 63)) << n;
    EXPECT_EQ(zef_encoded_size("X", 0755, n), fitted(encoded_size_wide(1, n))) << n;
  }
  // The bounds the header states.
  const bool wide_size = SIZE_MAX > 0xFFFFFFFFu;
  const size_t encode_bound = wide_size ? size_t(13176245766935393999ull) : 3067833779u;
  const size_t decode_bound = wide_size ? size_t(585610922974906399ull) : 136348167u;
  EXPECT_NE(ZEF_ENCODE_MAX(encode_bound), 0u);
  EXPECT_EQ(ZEF_ENCODE_MAX(encode_bound + 1), 0u);
  EXPECT_NE(ZEF_DECODE_MAX(decode_bound), 0u);
  EXPECT_EQ(ZEF_DECODE_MAX(decode_bound + 1), 0u);
}

TEST(Sizes, EncodeAllRefusesALengthWhoseSectionCannotBeSized) {
  // The caller claims far more input and room than it has: the library must
  // refuse from the sizes alone, before it reads or writes a byte (the
  // sanitizer build sees any access past these buffers).
  const char in[4] = {1, 2, 3, 4};
  char out[128];
  for (size_t n : {SIZE_MAX, SIZE_MAX - 44, SIZE_MAX / 45 * 45, size_t(3067833825u)}) {
    if (encoded_size_wide(1, n) <= SIZE_MAX) continue; // fits a 64-bit size_t
    std::fill(std::begin(out), std::end(out), '#');
    EXPECT_EQ(zef_encode_all("X", 0755, in, n, out, SIZE_MAX), 0u) << n;
    EXPECT_EQ(std::count(std::begin(out), std::end(out), '#'), long(sizeof out)) << n;
  }
}

TEST(Decode, FindsTheSectionAndSaysHowItEnded) {
  struct {
    const char* what;
    std::string text;
    int r;
    std::string name, data;
  } cases[] = {
      {"complete", "begin 644 f\n#86)C\n`\nend\n", ZEF_COMPLETE, "f", "abc"},
      {"CR LF and mail around it", "From: a\r\n\r\nbegin 644 f\r\n#86)C\r\n`\r\nend\r\n-- \r\n",
       ZEF_COMPLETE, "f", "abc"},
      {"carriage returns anywhere", "beg\rin 644 f\n#86\r)C\r\n`\nen\rd\n", ZEF_COMPLETE, "f",
       "abc"},
      {"no header", "hello\nbegin here\nbegin 644\nbegin\n", ZEF_NO_BEGIN, "", ""},
      {"empty input", "", ZEF_NO_BEGIN, "", ""},
      {"data cut short", "begin 644 f\n#86)C\n", ZEF_SHORT, "f", "abc"},
      {"header only", "begin 644 f\n", ZEF_SHORT, "f", ""},
      {"header without line feed", "begin 644 f", ZEF_NO_BEGIN, "", ""},
      {"last data line without line feed", "begin 644 f\n#86)C", ZEF_SHORT, "f", "abc"},
      {"no trailer", "begin 644 f\n#86)C\n`\n", ZEF_NO_END, "f", "abc"},
      {"other trailer", "begin 644 f\n#86)C\n`\nEND\n", ZEF_NO_END, "f", "abc"},
      {"blank line before trailer", "begin 644 f\n#86)C\n`\n\nend\n", ZEF_NO_END, "f", "abc"},
      {"trailer without line feed", "begin 644 f\n#86)C\n`\nend", ZEF_NO_END, "f", "abc"},
      {"zero-count line lost", "begin 644 f\n#86)C\nend\n-- \nsig\n", ZEF_COMPLETE, "f", "abc"},
      {"lone end without line feed", "begin 644 f\n#86)C\nend", ZEF_NO_END, "f", "abc"},
      {"blank as zero-count line", "begin 644 f\n#86)C\n \nend\n", ZEF_COMPLETE, "f", "abc"},
      {"empty lines between data", "begin 644 f\n\n#86)C\n\n#86)C\n`\nend\n", ZEF_COMPLETE, "f",
       "abcabc"},
      {"stripped blanks restored", "begin 644 f\n#\n`\nend\n", ZEF_COMPLETE, "f",
       std::string(3, '\0')},
      {"count past M", "begin 644 f\n_\n`\nend\n", ZEF_COMPLETE, "f", std::string(63, '\0')},
      {"Ctrl-Z ends the input", "begin 644 f\n#86)C\n\x1a`\nend\n", ZEF_SHORT, "f", "abc"},
      {"Ctrl-Z after the section", "begin 644 f\n#86)C\n`\nend\n\x1agarbage", ZEF_COMPLETE, "f",
       "abc"},
      {"NUL bytes in data are data", std::string("begin 644 f\n#\0\0\0\0\n`\nend\n", 24),
       ZEF_COMPLETE, "f", "\x82\x08 "},
      {"second section ignored", "begin 644 a\n!80``\n`\nend\nbegin 644 b\n!80``\n`\nend\n",
       ZEF_COMPLETE, "a", "a"},
      {"begin inside a long line is no header",
       std::string(5000, 'x') + "begin 644 f\n" + "begin 644 g\n`\nend\n", ZEF_COMPLETE, "g", ""},
  };
  for (auto& k : cases) {
    decoded got = decode_all(k.text);
    EXPECT_EQ(got.r, k.r) << k.what;
    EXPECT_EQ(got.name, k.name) << k.what;
    EXPECT_EQ(got.data, k.data) << k.what;
  }
}

TEST(Decode, ReadsTheHeaderAsAFormattedScanWould) {
  struct {
    std::string line;
    std::string name; // empty: not a header
  } cases[] = {
      {"begin 755 X\n", "X"},
      {"begin 0 zero-mode\n", "zero-mode"},
      {"begin 644 first second\n", "first"},
      {"begin   755\t  spaced\n", "spaced"},
      {"begin +7 signed\n", "signed"},
      {"begin -7 signed\n", "signed"},
      {"begin 755name\n", "name"}, // no blank needed after the mode
      {"begin 7558 x\n", "8"},     // the mode stops at the first non-octal digit
      {"begin 755 a\r\n", "a"},
      {"begin 755 " + std::string(3000, ' ') + "far\n", "far"},
      {"begin here\n", ""},
      {"begin 8 x\n", ""},
      {"begin - x\n", ""},
      {"begin 755\n", ""},
      {"begin 755   \n", ""},
      {"begin \n", ""},
      {"Begin 755 x\n", ""},
      {" begin 755 x\n", ""},
      {"begin\t755 x\n", ""},
  };
  for (auto& k : cases) {
    decoded got = decode_all(k.line + "`\nend\n");
    EXPECT_EQ(got.r, k.name.empty() ? ZEF_NO_BEGIN : ZEF_COMPLETE) << k.line;
    EXPECT_EQ(got.name, k.name) << k.line;
  }
  // A header line cut by the end of the input or a Ctrl-Z could name half
  // a name: it is none.
  for (std::string cut : {"begin 755 dir/file.bin", "begin 755 notes\r", "begin 755 x \x1a\n"})
    EXPECT_EQ(decode_all(cut).r, ZEF_NO_BEGIN) << cut;
  // A zero byte is a character of the name, which is then refused; it shows
  // as "?".
  for (auto [line, shown] : {std::pair{std::string("begin 755 nu\0l next\n", 20), "nu?l"},
                             std::pair{std::string("begin 755\0 x\n", 13), "?"}}) {
    decoded got = decode_all(line + "#86)C\n`\nend\n");
    EXPECT_EQ(got.r, ZEF_NAME_WITH_ZERO);
    EXPECT_EQ(got.name, shown);
    EXPECT_EQ(got.data, "");
  }

  zef_decoder d;
  char name[8];
  zef_decoder_init(&d, name, sizeof name);
  size_t used = 0, got = 0;
  EXPECT_EQ(zef_decode(&d, "begin 0640 m\n", 13, &used, nullptr, 0, &got), ZEF_HEADER);
  EXPECT_EQ(zef_decoder_mode(&d), 0640u);
}

TEST(Decode, NamesThatDoNotFitAreNeverCut) {
  // 7 characters fit a buffer of 8 with the terminating zero; 8 do not.
  EXPECT_EQ(decode_all("begin 755 1234567\n`\nend\n", 8).r, ZEF_COMPLETE);
  decoded too_long = decode_all("begin 755 12345678\n#86)C\n`\nend\n", 8);
  EXPECT_EQ(too_long.r, ZEF_NAME_TOO_LONG);
  EXPECT_EQ(too_long.name, "1234567");
  EXPECT_EQ(too_long.data, "");
  EXPECT_EQ(decode_all("begin 755 " + std::string(5000, 'n') + "\n`\nend\n", 4096).r,
            ZEF_NAME_TOO_LONG);
}

TEST(Decode, LongLinesAreReadWholeAndNeverSplit) {
  // The tail of a long line would decode as a line of its own if it were
  // cut; here it would be a zero-count line and end the data early.
  std::string line = "M" + std::string(4000, '!') + "`";
  decoded got = decode_all("begin 644 f\n" + line + "\n#86)C\n`\nend\n");
  EXPECT_EQ(got.r, ZEF_COMPLETE);
  EXPECT_EQ(got.data.size(), 45u + 3u);
  EXPECT_EQ(got.data.substr(45), "abc");
  // The same line as the last one, cut by the end of the input.
  EXPECT_EQ(decode_all("begin 644 f\n" + line).r, ZEF_SHORT);
}

TEST(Decode, ResultDoesNotDependOnHowTextAndRoomAreCut) {
  std::string data = bytes_of(5000, 2);
  std::string text = encode_all(data, "piece.bin");
  // A damaged copy: LF line ends, trailing "`" stripped as blanks would be.
  std::string damaged;
  for (size_t k = 0; k < text.size(); ++k)
    if (text[k] != '\r') damaged += text[k];
  std::vector<std::string> texts = {
      text,
      damaged,
      "mail\r\n" + text.substr(0, text.size() / 2), // cut short
      "begin 644 f\n#86)C\nend",
      "begin 644 x\n" + std::string(3000, 'M') + "\n`\nend\n",
      std::string("begin 644 z\n#86)C\n\x1a`\nend\n"),
  };
  for (const std::string& t : texts) {
    decoded whole = decode_all(t);
    for (size_t chunk : {1u, 2u, 3u, 61u, 64u, 2047u, 2049u, 100000u})
      for (size_t cap : {1u, 7u, 64u, 65536u}) {
        decoded got = decode_in_pieces(t, chunk, cap);
        ASSERT_EQ(got.r, whole.r) << chunk << " " << cap;
        ASSERT_EQ(got.name, whole.name) << chunk << " " << cap;
        ASSERT_EQ(got.data, whole.data) << chunk << " " << cap;
      }
  }
  EXPECT_EQ(decode_all(text).data, data);
  EXPECT_EQ(decode_all(damaged).data, data);
}

// Runs of full lines are decoded straight from the caller's text; the
// lines around them, and a line split between two calls, through the
// decoder's buffer. Neither may change a result: each text is decoded whole,
// in two pieces split at every offset, and a byte at a time (which takes
// every line through the buffer), with room for everything and with room
// that runs out inside the runs.
TEST(Decode, FullLinesTakenInPlaceReadAsThroughTheBuffer) {
  const std::string data = bytes_of(10 * 45, 3);
  const std::string text = encode_all(data, "f"), header = "begin 755 f\r\n";
  const std::string lines = text.substr(header.size(), 10 * 63);
  const std::string section_end = "`\r\nend\r\n";
  auto line_at = [&](size_t i) { return header.size() + i * 63; };
  auto changed = [&](size_t at, const std::string& with, size_t len = 1) {
    return std::string(text).replace(at, len, with);
  };
  std::string lf_only;
  for (char c : text)
    if (c != '\r') lf_only += c;
  struct {
    const char* what;
    std::string text;
    int r;
    size_t bytes; // of data, when it is the whole or a prefix of it
  } cases[] = {
      {"CR LF lines right after the header", text, ZEF_COMPLETE, data.size()},
      {"LF lines", lf_only, ZEF_COMPLETE, data.size()},
      {"one LF line among CR LF lines", changed(line_at(4) + 61, ""), ZEF_COMPLETE, data.size()},
      {"Ctrl-Z inside a run", changed(line_at(5) + 20, "\x1a"), ZEF_SHORT, 0},
      {"Ctrl-Z between lines", changed(line_at(5), "\x1a", 0), ZEF_SHORT, 5 * 45},
      {"Ctrl-Z for a line end", changed(line_at(5) + 61, "\x1a"), ZEF_SHORT, 0},
      {"carriage return inside a line", changed(line_at(3) + 30, "\r", 0), ZEF_COMPLETE, 0},
      {"CR CR LF", changed(line_at(3) + 61, "\r", 0), ZEF_COMPLETE, data.size()},
      {"bad count inside a run", changed(line_at(6), "N"), ZEF_COMPLETE, 0},
      {"line feed inside a line", changed(line_at(6) + 9, "\n"), ZEF_COMPLETE, 0},
      {"long line inside a run", changed(line_at(2) + 61, std::string(150, '!'), 0), ZEF_COMPLETE,
       0},
      {"long line that ends like a full line", changed(line_at(2), "M" + std::string(100, '!'), 0),
       ZEF_COMPLETE, 0},
      {"empty lines between lines", changed(line_at(7), "\r\n\n\r\n", 0), ZEF_COMPLETE,
       data.size()},
      {"the lone end", header + lines + "end\r\n-- \r\nM" + lines, ZEF_COMPLETE, data.size()},
      {"the lone end without line feed", header + lines + "end", ZEF_NO_END, data.size()},
      {"a header right after the data", header + lines + text, ZEF_COMPLETE, 0},
      {"cut inside the last line", header + lines.substr(0, 9 * 63 + 40), ZEF_SHORT, 0},
      {"no zero-count line", header + lines, ZEF_SHORT, data.size()},
      {"lines before any header", lines + text, ZEF_COMPLETE, data.size()},
  };
  for (size_t set = 0; zef_kernel_name(set); ++set) {
    if (zef_force_kernels(zef_kernel_name(set)) != 0) continue; // not on this processor
    for (auto& k : cases) {
      std::string what = std::string(k.what) + " (" + zef_kernel_name(set) + ")";
      decoded whole = decode_all(k.text);
      EXPECT_EQ(whole.r, k.r) << what;
      EXPECT_EQ(whole.name, "f") << what;
      if (k.bytes) {
        EXPECT_EQ(whole.data, data.substr(0, k.bytes)) << what;
      }
      decoded bytewise = decode_in_pieces(k.text, 1, 45);
      ASSERT_EQ(bytewise.r, whole.r) << what;
      ASSERT_EQ(bytewise.data, whole.data) << what;
      for (size_t cut = 0; cut <= k.text.size(); ++cut)
        for (size_t cap : {size_t(100), ZEF_DECODE_MAX(k.text.size())}) {
          decoded got = decode_cut(k.text, {cut}, cap);
          ASSERT_EQ(got.r, whole.r) << what << ", cut at " << cut << ", room " << cap;
          ASSERT_EQ(got.name, whole.name) << what << ", cut at " << cut << ", room " << cap;
          ASSERT_EQ(got.data, whole.data) << what << ", cut at " << cut << ", room " << cap;
        }
    }
  }
  zef_force_kernels(nullptr);
}

TEST(Decode, OutputFullWhenTheOneShotRoomIsTooSmall) {
  std::string text = encode_all("abcdef");
  char name[8], out[4];
  size_t got = 0;
  EXPECT_EQ(zef_decode_all(text.data(), text.size(), name, sizeof name, out, sizeof out, &got),
            ZEF_OUTPUT_FULL);
  EXPECT_EQ(std::string(out, got), "abcd");
}

TEST(Decode, FinalResultsStay) {
  zef_decoder d;
  char name[8];
  zef_decoder_init(&d, name, sizeof name);
  size_t used = 0, got = 0;
  const char text[] = "begin 644 f\n`\nend\nmore";
  EXPECT_EQ(zef_decode(&d, text, 12, &used, nullptr, 0, &got), ZEF_HEADER);
  EXPECT_EQ(zef_decode(&d, text + 12, sizeof text - 13, &used, nullptr, 0, &got), ZEF_COMPLETE);
  EXPECT_EQ(zef_decode(&d, "x", 1, &used, nullptr, 0, &got), ZEF_COMPLETE);
  EXPECT_EQ(used, 0u);
  EXPECT_EQ(zef_decode_end(&d, nullptr, 0, &got), ZEF_COMPLETE);
}

// Decodes the first section of text in pieces of `chunk` characters and
// returns its result with the text a search for the next section goes on
// with: what the decoder kept unused, then what it did not take.
std::pair<int, std::string> text_after_section(const std::string& text, size_t chunk) {
  zef_decoder d;
  char name[64];
  zef_decoder_init(&d, name, sizeof name);
  std::vector<unsigned char> room(ZEF_DECODE_MAX(text.size()) + 64);
  size_t at = 0;
  int r = ZEF_NEED_INPUT;
  while (r < ZEF_COMPLETE) {
    size_t used = 0, got = 0;
    r = at < text.size() ? zef_decode(&d, text.data() + at, std::min(chunk, text.size() - at),
                                      &used, room.data(), room.size(), &got)
                         : zef_decode_end(&d, room.data(), room.size(), &got);
    at += used;
    if (r == ZEF_HEADER || r == ZEF_NEED_INPUT) {
      char none[1];
      EXPECT_EQ(zef_decoder_unused(&d, none, 0), 0u) << "before a final result";
    }
  }
  std::string unused(ZEF_DECODER_TEXT + 4, '\0');
  size_t n = zef_decoder_unused(&d, unused.data(), unused.size());
  EXPECT_LE(n, unused.size());
  char small[1];
  if (n > 1) {
    EXPECT_EQ(zef_decoder_unused(&d, small, 1), n) << "its length, nothing copied";
  }
  return {r, unused.substr(0, n) + text.substr(at)};
}

TEST(Decode, UnusedTextLeadsToTheNextSection) {
  const std::string head = "begin 644 a\n#86)C\n`\n", next = "begin 644 b\n#86)C\n`\nend\n";
  const std::string big = encode_all(bytes_of(5000, 7)); // lines taken in place, CR LF
  const struct {
    std::string text;
    int result;
    std::string after;
  } cases[] = {
      {head + "end\n" + next, ZEF_COMPLETE, next},
      {big + next, ZEF_COMPLETE, next},
      {head + next, ZEF_NO_END, next},               // no trailer: the next header
      {head + "\n" + next, ZEF_NO_END, "\n" + next}, // an empty line instead
      {head + "en\n" + next, ZEF_NO_END, "en\n" + next},
      {head + "enx" + next, ZEF_NO_END, "enx" + next},
      {head + "end", ZEF_NO_END, ""}, // the input ended: nothing follows
      {"no section\n", ZEF_NO_BEGIN, ""},
  };
  for (const auto& c : cases)
    for (size_t chunk : {size_t(1), size_t(3), size_t(64), c.text.size()}) {
      auto [r, after] = text_after_section(c.text, chunk);
      EXPECT_EQ(r, c.result) << c.text.substr(0, 40) << " in pieces of " << chunk;
      EXPECT_EQ(after, c.after) << c.text.substr(0, 40) << " in pieces of " << chunk;
    }
}

TEST(Decode, SaysWhenACtrlZEndedTheText) {
  const std::string section = "begin 644 a\n#86)C\n`\nend\n";
  for (auto [text, ended] :
       {std::pair{section + "more", 0}, std::pair{section + "\x1a" + section, 1},
        std::pair{"begin 644 a\n#86)C\n\x1a`\nend\n" + section, 1}}) {
    zef_decoder d;
    char name[8];
    zef_decoder_init(&d, name, sizeof name);
    unsigned char out[64];
    size_t at = 0, used = 0, got = 0;
    int r;
    while ((r = zef_decode(&d, text.data() + at, text.size() - at, &used, out, sizeof out, &got)) ==
           ZEF_HEADER)
      at += used;
    EXPECT_EQ(zef_decoder_ended(&d), ended) << text;
  }
}

// The results a program reports read as its messages, so that a binding's
// message says what the program says; every other result has a text of its
// own, and no value is without one.
TEST(Results, HaveTextsAndTheProgramsWordsWhereTheyReportThem) {
  const struct {
    int result;
    const char* text;
  } reported[] = {
      {ZEF_NO_BEGIN, "No begin line"},
      {ZEF_SHORT, "Short file"},
      {ZEF_NO_END, "No end line"},
      {ZEF_NAME_TOO_LONG, "File name too long"},
      {ZEF_NAME_WITH_ZERO, "Name holds control characters"},
  };
  for (const auto& r : reported)
    EXPECT_STREQ(zef_result_text(r.result), r.text);
  std::vector<std::string> texts;
  for (int r = ZEF_NEED_INPUT; r <= ZEF_STATE_MISMATCH; ++r)
    texts.push_back(zef_result_text(r));
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Unknown result"), 0);
  for (int r : {-1, ZEF_STATE_MISMATCH + 1})
    EXPECT_STREQ(zef_result_text(r), "Unknown result") << r;
}

TEST(Kernels, OneCallForcesASetByNameAndSaysWhenItCannot) {
  std::string automatic = zef_kernels();
  EXPECT_STREQ(zef_kernel_name(0), "scalar");
  EXPECT_EQ(zef_force_kernels("scalar"), 0);
  EXPECT_STREQ(zef_kernels(), "scalar");
  EXPECT_EQ(zef_force_kernels("no-such-set"), ZEF_KERNELS_UNKNOWN);
  EXPECT_STREQ(zef_kernels(), "scalar");
  std::string data = bytes_of(3000, 3);
  for (size_t i = 0; const char* set = zef_kernel_name(i); ++i) {
    int r = zef_force_kernels(set);
    EXPECT_TRUE(r == 0 || r == ZEF_KERNELS_UNSUPPORTED) << set;
    if (r != 0) continue;
    std::string text = encode_all(data);
    EXPECT_EQ(decode_all(text).data, data) << set;
  }
  EXPECT_EQ(zef_force_kernels(nullptr), 0);
  EXPECT_EQ(zef_kernels(), automatic);
}

TEST(DecoderState, OfAnyOtherSizeIsRefusedAndWrittenOnlyWhereItReaches) {
  // The state as the library lays it out, with room after it that a state of
  // another size must never see written.
  struct {
    zef_decoder d;
    unsigned char after[64];
  } caller;
  const size_t fixed = offsetof(zef_decoder, zef_line); // the fields before the buffers
  char name[8];
  for (size_t size : {size_t(0), size_t(16), fixed - 1, fixed, sizeof(zef_decoder) - 8,
                      sizeof(zef_decoder) + 8}) {
    std::memset(&caller, 0xA5, sizeof caller);
    EXPECT_EQ(zef_decoder_init_sized(&caller.d, name, sizeof name, size), ZEF_STATE_MISMATCH)
        << size;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&caller);
    size_t written = size >= fixed ? fixed : 0;
    EXPECT_EQ(std::count(bytes + written, bytes + sizeof caller, 0xA5),
              long(sizeof caller - written))
        << size;
    if (written) { // the refusal stays in the state
      size_t used = 0, got = 0;
      EXPECT_EQ(zef_decode(&caller.d, "begin 644 f\n", 12, &used, nullptr, 0, &got),
                ZEF_STATE_MISMATCH);
    }
  }
  EXPECT_EQ(zef_decoder_init_sized(nullptr, name, sizeof name, sizeof(zef_decoder)),
            ZEF_STATE_MISMATCH);
  EXPECT_EQ(zef_decoder_init(&caller.d, name, sizeof name), ZEF_NEED_INPUT);
}

TEST(NullPointers, AreTakenWhereTheManualAllowsThem) {
  // A null name is a refused name.
  char text[64];
  EXPECT_FALSE(zef_name_ok(nullptr));
  EXPECT_EQ(zef_encode_header(nullptr, 0644, text, sizeof text), 0u);
  EXPECT_EQ(zef_encoded_size(nullptr, 0644, 3), 0u);
  EXPECT_EQ(zef_encode_all(nullptr, 0644, "abc", 3, text, sizeof text), 0u);
  // No bytes: in may be null; no room: out may be null (the sanitizer build
  // sees a copy from or to a null pointer).
  EXPECT_EQ(std::string(text, zef_encode_all("f", 0644, nullptr, 0, text, sizeof text)),
            "begin 644 f\r\n`\r\nend\r\n");
  zef_encoder e;
  zef_encoder_init(&e);
  EXPECT_EQ(zef_encode(&e, "ab", 2, text), 0u);
  EXPECT_EQ(zef_encode(&e, nullptr, 0, text), 0u);
  EXPECT_EQ(std::string(text, zef_encode_flush(&e, text)), "\"86(`\r\n");
  char name[8];
  size_t used = 1, got = 1;
  EXPECT_EQ(zef_decode_all(nullptr, 0, name, sizeof name, nullptr, 0, &got), ZEF_NO_BEGIN);
  EXPECT_EQ(got, 0u);
  zef_decoder d;
  ASSERT_EQ(zef_decoder_init(&d, name, sizeof name), ZEF_NEED_INPUT);
  EXPECT_EQ(zef_decode(&d, nullptr, 0, &used, nullptr, 0, &got), ZEF_NEED_INPUT);
  EXPECT_EQ(used, 0u);
  EXPECT_EQ(zef_decode_end(&d, nullptr, 0, &got), ZEF_NO_BEGIN);
}

TEST(Version, IsTheProjectVersionAndTheHeaders) {
  EXPECT_STREQ(zef_version(), ZEF_VERSION);
  std::string header = std::to_string(ZEF_VERSION_MAJOR) + "." + std::to_string(ZEF_VERSION_MINOR) +
                       "." + std::to_string(ZEF_VERSION_PATCH);
  EXPECT_EQ(zef_version(), header);
}

} // namespace
