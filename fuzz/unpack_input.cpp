// The decoder's whole per-input path on arbitrary bytes, read in pieces of
// arbitrary size, against the plain model of
// section_model.h: the same file, the same bytes, the same messages.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "exit_status.h"
#include "memory_files.h"
#include "section_model.h"
#include "stream.h"
#include "unpack.h"

namespace {

// Any broken rule aborts, so the fuzzer records the input as a crash together with the message.
void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "unpack_input: %s\n", what);
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p, size_t n) {
  if (n < 1) return 0;
  // The first byte picks zero to three piece sizes, taken from the bytes after it; everything past
  // them is the section text.
  size_t pieces = p[0] % 4u;
  if (n < 1 + pieces) return 0;
  std::string input(reinterpret_cast<const char*>(p + 1 + pieces), n - 1 - pieces);
  memfs::reset();
  memfs::set_read_sizes(std::string(reinterpret_cast<const char*>(p + 1), pieces));
  memfs::set_file("in", input);

  stream* in = open_read("in", stream_raw);
  check(in != nullptr, "open_read failed");
  // Only status_ok counts as the file being made, which is compared with the model's made flag
  // below.
  bool made = unpack_input(in) == status_ok;
  check(close_stream(in) == 0, "error on reading");
  check(memfs::open_handles() == 0, "the decoded file left open");

  // The model gets the name "in", so a header naming "in" itself must be refused the same way by
  // both.
  model_result want = model_unpack(input, "in");
  check(made == want.made, "whether the file was made differs");
  check(memfs::std_data(2) == want.err, "standard error differs");
  check(memfs::std_data(1) == want.out, "standard output differs");
  // The input "in" is one file, so a created output makes it two.
  check(memfs::file_count() == (want.name.empty() ? 1u : 2u), "wrong number of files");
  if (!want.name.empty()) {
    const std::string* got = memfs::find_file(want.name);
    check(got != nullptr, "the named file was not created");
    check(*got == want.data, "decoded bytes differ");
  }
  return 0;
}
