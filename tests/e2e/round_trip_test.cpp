// Many random files of random sizes through zefpack, a random mix of the
// damage that mail and terminals do, and zefunpack: byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "run_program.h"

namespace {

const std::string pack = ZEFPACK;
const std::string unpack = ZEFUNPACK;

std::string damage(const std::string& text, std::mt19937& rng) {
  unsigned kinds = unsigned(rng());
  std::string out;
  if (kinds & 1) out += "Received: by relay\nSubject: the file\n\n";
  for (size_t at = 0; at < text.size(); ++at) {
    char c = text[at];
    if (c == '\r' && (kinds & 2)) continue;                       // CR LF to LF
    if (c == '\n' && (kinds & 4) && rng() % 50 == 0) out += "\n"; // empty lines
    if (c == '\r' && (kinds & 8) && rng() % 20 == 0) out += "\r"; // doubled CR
    out += c;
  }
  if (kinds & 16) out += "\n-- \nsignature\n\x1a trailing junk";
  return out;
}

TEST(RoundTrip, RandomFilesThroughRandomDamage) {
  std::mt19937 rng(20261216);
  for (int iter = 0; iter < 40; ++iter) {
    size_t size = iter < 4 ? size_t(iter) : rng() % (iter % 4 == 0 ? 400000 : 3000);
    std::string data = random_bytes(size, unsigned(rng()));
    run_result enc = run_program(pack, {"file.bin"}, {.stdin_data = data});
    ASSERT_EQ(enc.status, 0);
    temp_dir d;
    run_result dec = run_program(unpack, {}, {.cwd = d.path, .stdin_data = damage(enc.out, rng)});
    EXPECT_EQ(dec.status, 0) << size;
    EXPECT_EQ(dec.out + dec.err, "") << size;
    EXPECT_EQ(read_file(d / "file.bin"), data) << "size " << size << ", iteration " << iter;
  }
}

} // namespace
