// A caller built with another decoder buffer size than the library it links:
// its zef_decoder is smaller, and the library must refuse it instead of
// writing past its end.
#undef ZEF_DECODER_TEXT
#define ZEF_DECODER_TEXT 1024 // neither the library's 2048 nor the small build's 512
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "zef.h"

namespace {

TEST(DecoderState, OfAnotherLayoutIsRefusedAndNeverWrittenPast) {
  // What the library would overrun if it took the state for its own size.
  struct {
    zef_decoder d;
    unsigned char after[4096];
  } caller;
  std::fill(std::begin(caller.after), std::end(caller.after), 0xA5);
  char name[16] = "untouched";
  EXPECT_EQ(zef_decoder_init(&caller.d, name, sizeof name), ZEF_STATE_MISMATCH);
  // A caller that did not look at the result learns it from every call.
  const char text[] = "begin 644 f\n#86)C\n`\nend\n";
  unsigned char out[8];
  size_t used = 99, got = 99;
  EXPECT_EQ(zef_decode(&caller.d, text, sizeof text - 1, &used, out, sizeof out, &got),
            ZEF_STATE_MISMATCH);
  EXPECT_EQ(used, 0u);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(zef_decode_end(&caller.d, out, sizeof out, &got), ZEF_STATE_MISMATCH);
  EXPECT_EQ(got, 0u);
  EXPECT_STREQ(name, "untouched");
  EXPECT_EQ(std::count(std::begin(caller.after), std::end(caller.after), 0xA5),
            long(sizeof caller.after));
}

} // namespace
