// The character mappings and the group layout, checked against worked
// examples and against each other over every value.
#include <gtest/gtest.h>

#include <string>

#include "group.h"
#include "sixbit.h"

TEST(Sixbit, MapsValuesToPrintableCharacters) {
  // Value 0 maps to '`' rather than to a blank; 1 to 63 map to value + 0x20, so 45 gives 0x4D,
  // 'M'.
  EXPECT_EQ(sixbit_to_char(0), '`');
  EXPECT_EQ(sixbit_to_char(1), '!');
  EXPECT_EQ(sixbit_to_char(45), 'M');
  EXPECT_EQ(sixbit_to_char(63), '_');
  for (unsigned v = 0; v < 64; ++v) {
    char c = sixbit_to_char(v);
    EXPECT_TRUE(c >= 0x21 && c <= 0x60) << v; // never a blank
    EXPECT_EQ(char_to_sixbit(c), v);
  }
}

TEST(Sixbit, ReadsAnyCharacterByTheSameArithmetic) {
  struct {
    char c;
    unsigned v;
  } cases[] = {{' ', 0}, {'`', 0}, {'!', 1}, {'_', 63}, {'a', 1}, {'\n', 42}, {'\xff', 31}};
  for (auto& k : cases)
    EXPECT_EQ(char_to_sixbit(k.c), k.v) << int(k.c);
}

static std::string encode_group(const char* bytes) {
  // pack_group reads exactly three bytes, so the literals below may hold zero bytes.
  sixbit_group g = pack_group(reinterpret_cast<const unsigned char*>(bytes));
  return {sixbit_to_char(g.c1), sixbit_to_char(g.c2), sixbit_to_char(g.c3), sixbit_to_char(g.c4)};
}

TEST(Group, PacksKnownGroups) {
  struct {
    const char* bytes;
    const char* chars;
  } cases[] = {{"abc", "86)C"}, {"\0\0\0", "````"}, {"\xff\xfe\xfd", "__[]"}, {"a\0\0", "80``"}};
  for (auto& k : cases)
    EXPECT_EQ(encode_group(k.bytes), k.chars) << k.chars;
  // "abc" is 01100001 01100010 01100011, which splits into 011000 010110 001001 100011: 24, 22, 9,
  // 35, shown as "86)C".
  sixbit_group g = pack_group(reinterpret_cast<const unsigned char*>("abc"));
  EXPECT_EQ(g.c1, 24);
  EXPECT_EQ(g.c2, 22);
  EXPECT_EQ(g.c3, 9);
  EXPECT_EQ(g.c4, 35);
}

TEST(Group, UnpackInvertsPackForEveryByteValueInEveryPosition) {
  for (int pos = 0; pos < 3; ++pos)
    for (int b = 0; b < 256; ++b) {
      // The other two positions hold fixed, distinct bytes, so a byte that lands in the wrong
      // position is caught.
      unsigned char in[3] = {0x5A, 0xA5, 0x3C};
      in[pos] = static_cast<unsigned char>(b);
      std::string chars = encode_group(reinterpret_cast<const char*>(in));
      byte_group out = unpack_group(chars.data());
      EXPECT_EQ(out.c1, in[0]);
      EXPECT_EQ(out.c2, in[1]);
      EXPECT_EQ(out.c3, in[2]);
    }
}

TEST(Group, BlanksUnpackAsZero) {
  byte_group g = unpack_group("    ");
  EXPECT_EQ(g.c1 | g.c2 | g.c3, 0);
}
