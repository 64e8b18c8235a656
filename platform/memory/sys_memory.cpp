// The in-memory backend of memory_files.h: backend.h served from a map of
// files, for fuzz targets and tests. Hosted C++; never part of a program.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "backend.h"
#include "memory_files.h"

namespace {

struct handle_state {
  std::string name; // empty for the standard handles
  size_t pos = 0;
  bool open = false;
  std::string target; // a temporary file: the name it replaces
};

struct fault {
  std::string name;
  size_t offset = 0;
  int err = 0;
};

std::map<std::string, std::string> files;
std::string standard[3];
std::vector<handle_state> handles(3);
std::string read_sizes;
size_t read_turn;
fault planned;

std::string& contents(int handle) {
  return handle < 3 ? standard[handle] : files[handles[size_t(handle)].name];
}

bool valid(int handle) {
  return handle >= 0 && size_t(handle) < handles.size() &&
         (handle < 3 || handles[size_t(handle)].open);
}

int new_handle(const std::string& name, const std::string& target = {}) {
  handles.push_back({name, 0, true, target});
  return int(handles.size() - 1);
}

// A planned fault hits the named file, and a temporary file that is to
// replace it, as a full disk would.
bool planned_for(int handle) {
  const handle_state& h = handles[size_t(handle)];
  return planned.err && (h.name == planned.name || h.target == planned.name);
}

} // namespace

namespace memfs {

void reset() {
  files.clear();
  for (std::string& s : standard)
    s.clear();
  handles.assign(3, {});
  read_sizes.clear();
  read_turn = 0;
  planned = {};
}

void set_file(const std::string& name, const std::string& bytes) {
  files[name] = bytes;
}

const std::string* find_file(const std::string& name) {
  auto it = files.find(name);
  return it == files.end() ? nullptr : &it->second;
}

std::string& std_data(int handle) {
  return standard[handle];
}

size_t file_count() {
  return files.size();
}

void set_read_sizes(const std::string& pattern) {
  read_sizes = pattern;
  read_turn = 0;
}

void fail_at(const std::string& name, size_t offset, int err) {
  planned = {name, offset, err};
}

int open_handles() {
  int n = 0;
  for (size_t k = 3; k < handles.size(); ++k)
    n += handles[k].open;
  return n;
}

} // namespace memfs

int sys_open_read(const char* path, int* handle) {
  if (!files.count(path)) return ENOENT;
  *handle = new_handle(path);
  return 0;
}

int sys_create_any(const char* path, int* handle) {
  if (!*path) return ENOENT;
  files[path].clear();
  *handle = new_handle(path);
  return 0;
}

// The temporary file is the name with "~" before it, beside it.
int sys_create_beside(const char* path, int* handle) {
  std::string target = path;
  if (target.empty()) return ENOENT;
  size_t dir = target.rfind('/') + 1;
  std::string temp = target.substr(0, dir) + "~" + target.substr(dir);
  if (files.count(temp)) return EEXIST;
  files[temp].clear();
  *handle = new_handle(temp, target);
  return 0;
}

int sys_create_beside_named(const char* path, int* handle) {
  return sys_create_beside(path, handle);
}

int sys_replace(int handle) {
  if (!valid(handle)) return EBADF;
  handle_state& h = handles[size_t(handle)];
  h.open = false;
  files[h.target] = std::move(files[h.name]);
  files.erase(h.name);
  return 0;
}

void sys_discard(int handle) {
  if (!valid(handle)) return;
  handle_state& h = handles[size_t(handle)];
  h.open = false;
  files.erase(h.name);
}

int sys_close(int handle) {
  if (!valid(handle)) return EBADF;
  if (handle >= 3) handles[size_t(handle)].open = false;
  return 0;
}

int sys_read(int handle, void* dst, size_t n, size_t* done) {
  *done = 0;
  if (!valid(handle)) return EBADF;
  const std::string& data = contents(handle);
  size_t& pos = handles[size_t(handle)].pos;
  if (!read_sizes.empty()) {
    size_t limit = static_cast<unsigned char>(read_sizes[read_turn++ % read_sizes.size()]);
    if (limit && limit < n) n = limit;
  }
  size_t left = pos < data.size() ? data.size() - pos : 0;
  bool faulty = planned_for(handle);
  if (faulty && pos >= planned.offset && left) return planned.err;
  if (faulty && planned.offset - pos < left) left = planned.offset - pos;
  *done = n < left ? n : left;
  std::memcpy(dst, data.data() + pos, *done);
  pos += *done;
  return 0;
}

int sys_write(int handle, const void* src, size_t n, size_t* done) {
  *done = 0;
  if (!valid(handle)) return EBADF;
  std::string& data = contents(handle);
  if (handle >= 3 && planned_for(handle) && data.size() + n > planned.offset) {
    *done = planned.offset > data.size() ? planned.offset - data.size() : 0;
    data.append(static_cast<const char*>(src), *done);
    return planned.err;
  }
  data.append(static_cast<const char*>(src), n);
  *done = n;
  return 0;
}

const char* sys_error_text(int err) {
  return std::strerror(err);
}

const char* sys_shown_name(const char* name, char*, size_t) {
  return name;
}

bool sys_same_file(int handle, const char* path) {
  return valid(handle) && handle >= 3 && handles[size_t(handle)].name == path;
}

// Memory files are never shared by two handles, nor typed by a person.
bool sys_same_regular_file(int, int) {
  return false;
}

bool sys_is_terminal(int) {
  return false;
}

// Output goes to memory, never to a pipe.
void sys_keep_running_on_broken_pipe() {}

// The fuzz targets call the codec and the decoder's per-input path, which
// never end the process: an exit here is a fault.
void sys_exit(int) {
  std::abort();
}

int error_is_directory() {
  return EISDIR;
}
int error_name_too_long() {
  return ENAMETOOLONG;
}
