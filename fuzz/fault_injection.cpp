// Faults at any byte: a read error part way through zefpack's input, a full
// disk part way through its section, a full disk part way through the
// decoded file, a read error part way through the decoder's input. Each must be reported with the
// right status, never taken for success, and every byte that went through before the fault must be
// where it belongs.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "memory_files.h"
#include "section_model.h"
#include "stream.h"
#include "unpack.h"

int zefpack_main(int argc, char** argv);

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fault injection: %s\n", what);
  std::abort();
}

const char* const pack_args[] = {"zefpack", "in.bin", "out.bin", "sec.zef"};

std::string pack(const std::string& data) {
  memfs::set_file("in.bin", data);
  int status = memfs::run_main(zefpack_main, 4, pack_args);
  check(memfs::open_handles() == 0, "zefpack left a file open");
  return status == 0 ? *memfs::find_file("sec.zef") : std::string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p, size_t n) {
  if (n < 3) return 0;
  unsigned kind = p[0] % 4u;
  size_t offset = size_t(p[1] | p[2] << 8);
  std::string data(reinterpret_cast<const char*>(p + 3), n - 3);
  memfs::reset();
  std::string section = pack(data);
  check(!section.empty(), "zefpack failed without a fault");

  if (kind == 0) { // the input cannot be read past offset
    if (offset >= data.size()) return 0;
    memfs::reset();
    memfs::fail_at("in.bin", offset, EIO);
    memfs::set_file("in.bin", data);
    check(memfs::run_main(zefpack_main, 4, pack_args) == 1, "read error: status not 1");
    check(memfs::std_data(2) == "in.bin: Input/output error\n", "read error: wrong message");
    // Every byte read before the error is in the section, and the section
    // has no zero-count line and trailer to pass for a complete one.
    model_result m = model_unpack(*memfs::find_file("sec.zef"), "sec.zef");
    check(m.data == data.substr(0, offset), "read error: bytes before it lost");
    check(m.out == "Short file\n" && m.err == "No end line\n",
          "read error: section looks complete");
  } else if (kind == 1) { // the section's disk fills up at offset
    if (offset >= section.size()) return 0;
    memfs::reset();
    memfs::fail_at("sec.zef", offset, ENOSPC);
    memfs::set_file("in.bin", data);
    check(memfs::run_main(zefpack_main, 4, pack_args) == 4, "full disk: status not 4");
    check(memfs::std_data(2) == "sec.zef: No space left on device\n", "full disk: wrong message");
    check(*memfs::find_file("sec.zef") == section.substr(0, offset), "full disk: wrong bytes");
  } else if (kind == 3) { // the section cannot be read past offset
    if (offset >= section.size()) return 0;
    memfs::reset();
    memfs::set_file("sec.zef", section);
    memfs::fail_at("sec.zef", offset, EIO);
    stream* in = open_read("sec.zef", stream_text);
    check(unpack_input(in), "read error taken for a write error");
    check(read_error(in) == EIO, "decoding: read error lost");
    close_stream(in);
    // The error is the caller's to report; claims about the section's
    // shape ("No begin line", "Short file", "No end line") would be guesses.
    check(memfs::std_data(1).empty() && memfs::std_data(2).empty(),
          "decoding: read error reported as a damaged section");
    const std::string* out = memfs::find_file("out.bin");
    check(!out || data.compare(0, out->size(), *out) == 0, "decoding: wrong bytes");
  } else { // the decoded file's disk fills up at offset
    if (offset >= data.size()) return 0;
    memfs::reset();
    memfs::set_file("sec.zef", section);
    memfs::fail_at("out.bin", offset, ENOSPC);
    stream* in = open_read("sec.zef", stream_text);
    check(!unpack_input(in), "full disk while decoding taken for success");
    close_stream(in);
    check(memfs::open_handles() == 0, "decoder left a file open");
    check(memfs::std_data(2) == "out.bin: No space left on device\n", "decoding: wrong message");
    check(*memfs::find_file("out.bin") == data.substr(0, offset), "decoding: wrong bytes");
  }
  check(memfs::open_handles() == 0, "a file left open");
  return 0;
}
