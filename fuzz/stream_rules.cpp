// The stream layer against a plain model of its rules: read_view and
// read_skip over pieces of any size, and writing with the console's line ends,
// write_space and write_room.
// The input chooses the mode, the caps, the calls and the sizes of the
// pieces that the backend hands over, then the bytes themselves.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "memory_files.h"
#include "stream.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "stream rules: %s\n", what);
  std::abort();
}

// Reads everything back through read_view and read_skip, taking at most
// cap + 1 bytes of each view.
void check_reading(const std::string& data, unsigned cap) {
  memfs::set_file("in", data);
  stream* s = open_read("in", stream_raw);
  check(s != nullptr, "open_read failed");
  size_t at = 0;
  for (;;) {
    size_t avail = 0;
    const unsigned char* view = read_view(s, &avail);
    check((avail == 0) == (at == data.size()), "read_view empty before the end");
    check(avail <= data.size() - at, "read_view past the end");
    check(data.compare(at, avail, reinterpret_cast<const char*>(view), avail) == 0,
          "read_view bytes");
    if (avail == 0) break;
    size_t skip = avail < cap + 1 ? avail : cap + 1;
    read_skip(s, skip);
    at += skip;
  }
  check(read_error(s) == 0 && close_stream(s) == 0, "error on a clean input");
}

// Writes the bytes in pieces, through write_bytes and write_space alike.
void check_writing(const std::string& data, stream_mode mode, unsigned cap, unsigned ops) {
  stream* s = create_write_any("out", mode);
  check(s != nullptr, "create_write_any failed");
  std::string expect;
  size_t at = 0;
  for (unsigned turn = 0; at < data.size(); ++turn) {
    size_t n = cap + turn % 5;
    if (n > data.size() - at) n = data.size() - at;
    unsigned op = ops >> (turn % 4 * 2) & 3;
    if (op == 1) {
      if (n > write_space_max) n = write_space_max;
      char* room = write_space(s, n);
      for (size_t k = 0; k < n; ++k)
        room[k] = data[at + k];
      write_commit(s, n);
      expect.append(data, at, n);
    } else if (op == 2) {
      // As much as the buffer has room for, at least a line's worth.
      size_t min = n < write_space_max ? n : write_space_max, room = 0;
      char* space = write_room(s, min, &room);
      check(room >= min, "write_room gave less than asked");
      n = data.size() - at < room ? data.size() - at : room;
      for (size_t k = 0; k < n; ++k)
        space[k] = data[at + k];
      write_commit(s, n);
      expect.append(data, at, n);
    } else {
      write_bytes(s, data.data() + at, n);
      for (size_t k = at; k < at + n; ++k) {
        if (data[k] == '\n' && mode == stream_console && console_is_text) expect += '\r';
        expect += data[k];
      }
    }
    at += n;
  }
  check(close_stream(s) == 0, "error on writing");
  const std::string* out = memfs::find_file("out");
  check(out && *out == expect, "written bytes differ");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p, size_t n) {
  if (n < 4) return 0;
  unsigned flags = p[0], cap = p[1] % (write_space_max + 1), ops = p[2], pieces = p[3] % 8u;
  if (n < 4 + pieces) return 0;
  memfs::reset();
  memfs::set_read_sizes(std::string(reinterpret_cast<const char*>(p + 4), pieces));
  std::string data(reinterpret_cast<const char*>(p + 4 + pieces), n - 4 - pieces);
  check_reading(data, cap);
  if (cap == 0) cap = 1; // a write of nothing would never move on
  check_writing(data, flags & 2 ? stream_console : stream_raw, cap, ops);
  check(memfs::open_handles() == 0, "a stream left open");
  return 0;
}
