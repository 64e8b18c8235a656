// Buffered streams over a backend's handles. Reading hands out the buffer
// itself (read_view); writing text turns each line feed into CR LF.
#include "stream.h"

#include "backend.h"
#include "exit_status.h"
#include "zef.h"

struct stream {
  int handle;
  bool in_use;
  bool writing;
  bool text;        // line feeds written as CR LF
  bool flush_lines; // flush after every write that holds a line feed
  bool ended;       // the handle will give no more bytes
  bool beside;      // writing a temporary file that closing puts in place
  int error;        // first error met, 0 if none
  int read_err;     // the error that ended reading
  size_t pos;       // reading: next byte
  size_t len;       // reading: end of valid bytes; writing: bytes held
  unsigned char* buf;
  const char* fatal_name; // writing: a write error ends the program, naming it
  int fatal_status;
};

namespace {

stream slots[stream_slots];
alignas(64) unsigned char buffers[stream_slots][stream_buffer_size];
stream* std_streams[3];
int last_err;

stream* claim(int handle, stream_mode mode, bool writing) {
  for (int k = 0; k < stream_slots; ++k) {
    stream* s = &slots[k];
    if (s->in_use) continue;
    bool text = mode == stream_console && console_is_text;
    *s = stream{handle, true,       writing, text, mode == stream_console, false, false, 0, 0, 0,
                0,      buffers[k], nullptr, 0};
    return s;
  }
  return nullptr; // more streams than the programs ever open at once
}

stream* standard(int handle, stream_mode mode, bool writing) {
  if (!std_streams[handle]) std_streams[handle] = claim(handle, mode, writing);
  return std_streams[handle];
}

void note_error(stream* s, int err) {
  if (!s->error) s->error = err;
}

// Makes bytes available; false at the end of the input.
bool refill(stream* s) {
  s->pos = s->len = 0;
  if (s->ended) return false;
  size_t got = 0;
  int err = sys_read(s->handle, s->buf, stream_buffer_size, &got);
  if (err) {
    s->read_err = err;
    note_error(s, err);
  }
  if (err || got == 0) {
    s->ended = true;
    return false;
  }
  s->len = got;
  return true;
}

void drain(stream* s) {
  size_t at = 0;
  while (at < s->len && !s->error) {
    size_t done = 0;
    int err = sys_write(s->handle, s->buf + at, s->len - at, &done);
    if (err) note_error(s, err);
    at += done;
  }
  s->len = 0; // after an error the rest is dropped; the error is kept
  if (s->error && s->fatal_name) {
    const char* name = s->fatal_name;
    s->fatal_name = nullptr; // exit_program drains it once more
    report_error(name, s->error);
    exit_program(s->fatal_status);
  }
}

void write_plain(stream* s, const unsigned char* src, size_t n) {
  while (n) {
    if (s->len == stream_buffer_size) drain(s);
    size_t room = stream_buffer_size - s->len;
    size_t take = n < room ? n : room;
    __builtin_memcpy(s->buf + s->len, src, take);
    s->len += take;
    src += take;
    n -= take;
  }
}

} // namespace

void forget_streams() {
  for (stream& s : slots)
    s.in_use = false;
  std_streams[0] = std_streams[1] = std_streams[2] = nullptr;
  last_err = 0;
}

stream* std_in(stream_mode mode) {
  return standard(0, mode, false);
}
stream* std_out(stream_mode mode) {
  return standard(1, mode, true);
}
stream* std_err() {
  return standard(2, stream_console, true);
}

stream* open_read(const char* path, stream_mode mode) {
  int handle;
  last_err = sys_open_read(path, &handle);
  if (last_err) return nullptr;
  return claim(handle, mode, false);
}

namespace {

// A stream on a temporary file that closing puts in place.
stream* beside_stream(int handle, stream_mode mode) {
  stream* s = claim(handle, mode, true);
  s->beside = true;
  return s;
}

} // namespace

stream* create_beside(const char* path, stream_mode mode) {
  int handle;
  last_err = sys_create_beside(path, &handle);
  return last_err ? nullptr : beside_stream(handle, mode);
}

stream* create_replacing(const char* path, stream_mode mode) {
  int handle;
  last_err = sys_create_beside_named(path, &handle);
  if (last_err == refuse_not_regular || last_err == refuse_device)
    return create_write_any(path, mode);
  return last_err ? nullptr : beside_stream(handle, mode);
}

stream* create_write_any(const char* path, stream_mode mode) {
  int handle;
  last_err = sys_create_any(path, &handle);
  if (last_err) return nullptr;
  return claim(handle, mode, true);
}

int last_error() {
  return last_err;
}

namespace {

void release(stream* s) {
  for (stream*& std : std_streams)
    if (std == s) std = nullptr;
  s->in_use = false;
}

} // namespace

int close_stream(stream* s) {
  if (s->writing) drain(s);
  if (!s->beside) {
    if (int err = sys_close(s->handle)) note_error(s, err);
  } else if (s->error) {
    sys_discard(s->handle);
  } else if (int err = sys_replace(s->handle)) {
    note_error(s, err);
  }
  release(s);
  return s->error;
}

void discard_stream(stream* s) {
  if (!s->beside) {
    close_stream(s);
    return;
  }
  sys_discard(s->handle);
  release(s);
}

const unsigned char* read_view(stream* s, size_t* n) {
  if (s->pos == s->len) refill(s);
  *n = s->len - s->pos;
  return s->buf + s->pos;
}

void read_skip(stream* s, size_t k) {
  s->pos += k;
}

int read_error(stream* s) {
  return s->read_err;
}

void write_bytes(stream* s, const void* src, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(src);
  const void* first_lf = __builtin_memchr(p, '\n', n);
  if (!s->text || !first_lf) {
    write_plain(s, p, n);
  } else {
    const unsigned char* end = p + n;
    while (p < end) {
      const void* lf = __builtin_memchr(p, '\n', size_t(end - p));
      const unsigned char* stop = lf ? static_cast<const unsigned char*>(lf) : end;
      write_plain(s, p, size_t(stop - p));
      if (!lf) break;
      write_plain(s, reinterpret_cast<const unsigned char*>("\r\n"), 2);
      p = stop + 1;
    }
  }
  if (s->flush_lines && first_lf) drain(s);
}

void put_str(stream* s, const char* text) {
  write_bytes(s, text, __builtin_strlen(text));
}

int flush_stream(stream* s) {
  drain(s);
  return s->error;
}

char* write_space(stream* s, size_t n) {
  if (stream_buffer_size - s->len < n) drain(s);
  return reinterpret_cast<char*>(s->buf + s->len);
}

void write_commit(stream* s, size_t n) {
  s->len += n;
}

char* write_room(stream* s, size_t min, size_t* room) {
  if (stream_buffer_size - s->len < min) drain(s);
  *room = stream_buffer_size - s->len;
  return reinterpret_cast<char*>(s->buf + s->len);
}

void report_error(const char* path, int err) {
  put_error(std_err(), path, err);
}

void put_error(stream* e, const char* path, int err) {
  put_name(e, path);
  put_str(e, ": ");
  put_str(e, err < 0 ? refusal_text(err) : sys_error_text(err));
  put_str(e, "\n");
}

// The library says which characters of a name a message masks, as this
// system shows names (zef_shown_name, shown_name_rules); a name longer than
// the buffer goes out in pieces of whole characters.
void put_name(stream* s, const char* name) {
  char shown[path_max];
  name = sys_shown_name(name, shown, sizeof shown);
  char masked[path_max < 256 ? path_max : 256];
  while (*name) {
    name += zef_shown_name(name, shown_name_rules, masked, sizeof masked);
    put_str(s, masked);
  }
}

bool same_file(stream* s, const char* path) {
  return sys_same_file(s->handle, path);
}

bool messages_go_to(const char* path) {
  return sys_same_file(1, path) || sys_same_file(2, path);
}

bool same_regular_file(stream* a, stream* b) {
  return sys_same_regular_file(a->handle, b->handle);
}

bool is_terminal(stream* s) {
  return sys_is_terminal(s->handle);
}

void keep_running_on_broken_pipe() {
  sys_keep_running_on_broken_pipe();
}

void exit_on_write_error(stream* s, const char* name, int status) {
  s->fatal_name = name;
  s->fatal_status = status;
  if (s->error) drain(s);
}

void exit_checking_stdout(int status) {
  if (int err = flush_stream(std_out(stream_console))) {
    report_error("stdout", err);
    if (status != status_input_error) status = status_output_error;
  }
  exit_program(status);
}

// Every slot is given back, so that a backend that runs main more than once
// in one process (the in-memory one) starts each run with all of them. A
// file still being written beside its name is unfinished: it is removed,
// and the file at the name stays as it was.
void exit_program(int status) {
  for (stream& s : slots)
    if (s.in_use && s.writing && !s.beside) drain(&s);
  for (stream& s : slots) {
    if (s.in_use && s.beside)
      sys_discard(s.handle);
    else if (s.in_use && s.handle > 2)
      sys_close(s.handle);
    s.in_use = false;
  }
  for (stream*& std : std_streams)
    std = nullptr;
  sys_exit(status);
}
