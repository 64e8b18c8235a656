// Many random files of random sizes through zefpack, a random mix of the
// damage that mail and terminals do, and zefunpack: byte for byte, with each
// set of line kernels forced in turn (a set the processor lacks is skipped).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "lines.h"
#include "run_program.h"

// Files per set of kernels; a build for another processor runs fewer, as
// every program start under its emulator costs a tenth of a second.
#ifndef ROUND_TRIP_FILES
#define ROUND_TRIP_FILES 40
#endif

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

std::vector<std::string> kernel_set_names() {
  size_t count = 0;
  const line_kernels* sets = all_line_kernels(&count);
  std::vector<std::string> names;
  for (size_t k = 0; k < count; ++k)
    names.push_back(sets[k].name);
  return names;
}

const line_kernels* kernel_set(const std::string& name) {
  size_t count = 0;
  const line_kernels* sets = all_line_kernels(&count);
  for (size_t k = 0; k < count; ++k)
    if (name == sets[k].name) return &sets[k];
  return nullptr;
}

// ZEF_KERNELS for the programs this test starts, removed again at its end.
struct forced_kernels {
  explicit forced_kernels(const std::string& name) { setenv("ZEF_KERNELS", name.c_str(), 1); }
  ~forced_kernels() { unsetenv("ZEF_KERNELS"); }
};

class RoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(RoundTrip, RandomFilesThroughRandomDamage) {
  if (!kernel_set(GetParam())->usable())
    GTEST_SKIP() << "this processor cannot run the " << GetParam() << " kernels";
  forced_kernels forced(GetParam());
  std::mt19937 rng(20261216);
  for (int iter = 0; iter < ROUND_TRIP_FILES; ++iter) {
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

INSTANTIATE_TEST_SUITE_P(KernelSets, RoundTrip, testing::ValuesIn(kernel_set_names()),
                         [](const testing::TestParamInfo<std::string>& p) { return p.param; });

} // namespace
