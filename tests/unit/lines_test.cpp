// The line kernels: the scalar reference against worked examples, and every
// SIMD kernel this processor can run against the scalar reference, byte for
// byte, with guards around the buffers to catch reads and writes outside them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lines.h"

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
std::string run_encoder(encode_lines_fn* kernel, const std::vector<unsigned char>& data,
                        size_t blocks) {
  std::vector<unsigned char> src(data.begin(), data.begin() + long(blocks * line_bytes));
  const size_t guard = 64;
  std::string out(blocks * full_line_chars + 2 * guard, '\x5a');
  kernel(src.data(), blocks, out.data() + guard);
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
    for (auto& data : inputs)
      for (size_t blocks : {0, 1, 2, 3, 7, 40})
        EXPECT_EQ(run_encoder(kernels[k].encode, data, blocks),
                  run_encoder(encode_lines_scalar, data, blocks))
            << kernels[k].name << ", " << blocks << " blocks";
  }
}

TEST(EncodeLines, ChosenKernelIsUsable) {
  const line_kernels* chosen = chosen_line_kernels();
  EXPECT_TRUE(chosen->usable()) << chosen->name;
  std::printf("kernels chosen for this processor: %s\n", chosen->name);
}

} // namespace
