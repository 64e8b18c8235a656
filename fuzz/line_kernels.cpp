// Every line kernel this processor can run against the scalar reference, on
// the same bytes: whole blocks encoded, data lines decoded as read (damaged
// ones too), runs of full lines decoded as they arrived, carriage returns
// dropped. Each buffer is exactly as large as a kernel may use, so a read or
// write past it is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lines.h"

namespace {

void check(bool ok, const char* kernel, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "line kernels: %s: %s\n", kernel, what);
  std::abort();
}

std::string encoded(encode_lines_fn* encode, const std::string& data) {
  size_t blocks = data.size() / line_bytes;
  std::vector<unsigned char> src(data.begin(), data.begin() + long(blocks * line_bytes));
  std::vector<char> dst(blocks * full_line_chars);
  encode(src.data(), blocks, dst.data());
  return {dst.begin(), dst.end()};
}

// Decodes text the way the decoder does, a buffer of room bytes at a time,
// until the kernel takes no more lines; returns the bytes and where it
// stopped.
std::string decoded(decode_lines_fn* decode, const std::string& text, size_t room, size_t* stop) {
  std::vector<char> in(text.begin(), text.end());
  std::string out;
  size_t at = 0;
  for (;;) {
    std::vector<unsigned char> buf(room);
    size_t used = 0;
    size_t made = decode(in.data() + at, in.size() - at, buf.data(), room, &used);
    check(made <= room && used <= in.size() - at, "decode", "more than it was given");
    out.append(reinterpret_cast<char*>(buf.data()), made);
    if (used == 0) break;
    at += used;
  }
  *stop = at;
  return out;
}

std::string dropped(drop_carriage_returns_fn* drop, const std::string& data) {
  std::vector<unsigned char> b(data.begin(), data.end());
  size_t kept = drop(b.data(), b.size());
  check(kept <= b.size(), "drop", "kept more than it had");
  return {b.begin(), b.begin() + long(kept)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p, size_t n) {
  if (n < 1) return 0;
  size_t room = decode_room_min + p[0] % 128;
  std::string data(reinterpret_cast<const char*>(p + 1), n - 1);
  std::string text; // decode_lines takes text with carriage returns dropped
  for (char c : data)
    if (c != '\r') text += c;

  size_t count = 0;
  const line_kernels* sets = all_line_kernels(&count);
  const line_kernels& ref = sets[0];
  std::string want_enc = encoded(ref.encode, data);
  size_t want_stop = 0;
  std::string want_dec = decoded(ref.decode, text, room, &want_stop);
  size_t want_full_stop = 0; // full lines are taken from the text as it arrived
  std::string want_full = decoded(ref.decode_full, data, room, &want_full_stop);
  std::string want_drop = dropped(ref.drop_crs, data);
  check(want_drop == text, ref.name, "carriage returns not dropped");
  for (size_t k = 1; k < count; ++k) {
    const line_kernels& set = sets[k];
    if (!set.usable()) continue;
    check(encoded(set.encode, data) == want_enc, set.name, "encoding differs");
    size_t stop = 0;
    check(decoded(set.decode, text, room, &stop) == want_dec, set.name, "decoding differs");
    check(stop == want_stop, set.name, "decoding stops elsewhere");
    check(decoded(set.decode_full, data, room, &stop) == want_full, set.name,
          "full-line decoding differs");
    check(stop == want_full_stop, set.name, "full-line decoding stops elsewhere");
    check(dropped(set.drop_crs, data) == want_drop, set.name, "dropping differs");
  }
  return 0;
}
