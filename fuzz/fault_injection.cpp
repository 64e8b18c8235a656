// Faults at any byte: an encoder stopped part way through its input (its
// caller could read no further), a full disk part way through the decoded
// file, a read error part way through the decoder's input. Each must be
// reported, never taken for success, and every byte that went through before
// the fault must be where it belongs.
// A decoded file that a fault cut short never takes the place of the file
// of its name, which stays as it was.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "codec_runs.h"
#include "exit_status.h"
#include "memory_files.h"
#include "section_model.h"
#include "stream.h"
#include "unpack.h"
#include "zef.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fault injection: %s\n", what);
  std::abort();
}

// What the decoded file's name held before the decoder ran.
const std::string old_out = "the file as it was";

// The section of the first n bytes of data from an encoder whose input
// failed there: the bytes read are flushed, the section is not ended.
std::string stopped_section(const std::string& data, size_t n) {
  std::string text(zef_encode_header("out.bin", 0755, nullptr, 0), '\0');
  zef_encode_header("out.bin", 0755, text.data(), text.size());
  zef_encoder e;
  zef_encoder_init(&e);
  std::string out(ZEF_ENCODE_MAX(n) + ZEF_LINE_CHARS, '\0');
  size_t len = zef_encode(&e, data.data(), n, out.data());
  len += zef_encode_flush(&e, out.data() + len);
  return text + out.substr(0, len);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p, size_t n) {
  if (n < 3) return 0;
  unsigned kind = p[0] % 3u;
  size_t offset = size_t(p[1] | p[2] << 8);
  std::string data(reinterpret_cast<const char*>(p + 3), n - 3);
  memfs::reset();
  std::string section = encode_whole(data, "out.bin");

  if (kind == 0) { // the encoder's input cannot be read past offset
    if (offset >= data.size()) return 0;
    // Every byte read before the error is in the section, and the section
    // has no zero-count line and trailer to pass for a complete one.
    model_result m = model_unpack(stopped_section(data, offset), "sec.zef");
    check(m.data == data.substr(0, offset), "read error: bytes before it lost");
    check(m.out == "Short file\n" && m.err == "No end line\n",
          "read error: section looks complete");
  } else if (kind == 1) { // the section cannot be read past offset
    if (offset >= section.size()) return 0;
    memfs::set_file("sec.zef", section);
    memfs::set_file("out.bin", old_out);
    memfs::fail_at("sec.zef", offset, EIO);
    stream* in = open_read("sec.zef", stream_raw);
    check(unpack_input(in) == status_ok, "read error taken for a write error");
    check(read_error(in) == EIO, "decoding: read error lost");
    close_stream(in);
    // The error is the caller's to report; claims about the section's
    // shape ("No begin line", "Short file", "No end line") would be guesses.
    check(memfs::std_data(1).empty() && memfs::std_data(2).empty(),
          "decoding: read error reported as a damaged section");
    check(*memfs::find_file("out.bin") == old_out, "read error: the old file was changed");
    check(memfs::file_count() == 2, "read error: a temporary file was left");
  } else { // the decoded file's disk fills up at offset
    if (offset >= data.size()) return 0;
    memfs::set_file("sec.zef", section);
    memfs::set_file("out.bin", old_out);
    memfs::fail_at("out.bin", offset, ENOSPC);
    stream* in = open_read("sec.zef", stream_raw);
    check(unpack_input(in) == status_output_error, "full disk while decoding taken for success");
    close_stream(in);
    check(memfs::open_handles() == 0, "decoder left a file open");
    check(memfs::std_data(2) == "out.bin: No space left on device\n", "decoding: wrong message");
    check(*memfs::find_file("out.bin") == old_out, "full disk: the old file was changed");
    check(memfs::file_count() == 2, "full disk: a temporary file was left");
  }
  check(memfs::open_handles() == 0, "a file left open");
  return 0;
}
