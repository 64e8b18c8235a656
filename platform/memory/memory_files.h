// A test-only backend for the stream layer: files, standard input, output
// and error live in memory, so that fuzz targets can run program code on
// arbitrary bytes without touching the file system, whatever names the
// bytes contain.
#pragma once

#include <cstddef>
#include <string>

namespace memfs {

// Forgets every file and handle and empties the standard streams.
void reset();

// Files by name; standard input, output and error by handle 0, 1, 2.
void set_file(const std::string& name, const std::string& bytes);
const std::string* find_file(const std::string& name);
std::string& std_data(int handle);
size_t file_count();

// Successive reads return at most this many bytes each, cycling through the
// pattern (a 0 means no limit), so that data reaches the stream layer in
// the odd pieces a pipe or a terminal delivers.
void set_read_sizes(const std::string& pattern);

// Fault injection: reading or writing the named file fails with err once
// offset bytes have gone through (a write takes the bytes up to offset,
// then fails), as a bad sector or a full disk would.
void fail_at(const std::string& name, size_t offset, int err);

// Handles other than 0, 1, 2 still open: a program must close what it opens.
int open_handles();

} // namespace memfs
