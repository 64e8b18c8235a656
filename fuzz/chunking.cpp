// Any text, decoded in one call and again in pieces of text and room whose
// sizes the input chooses: the result, the name and every byte must be the
// same whichever way the text arrives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "codec_runs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p, size_t n) {
  if (n < 2) return 0;
  size_t name_size = p[0] % 32u + 1, pattern = p[1] % 16u;
  if (n < 2 + pattern) return 0;
  std::string sizes(reinterpret_cast<const char*>(p + 2), pattern);
  std::string text(reinterpret_cast<const char*>(p + 2 + pattern), n - 2 - pattern);
  decode_run whole = decode_whole(text, name_size);
  decode_run pieces = decode_in_pieces(text, name_size, sizes);
  if (whole.result != pieces.result || whole.name != pieces.name || whole.data != pieces.data) {
    std::fprintf(stderr, "chunking: result %d/%d, name '%s'/'%s', %zu/%zu bytes\n", whole.result,
                 pieces.result, whole.name.c_str(), pieces.name.c_str(), whole.data.size(),
                 pieces.data.size());
    std::abort();
  }
  return 0;
}
