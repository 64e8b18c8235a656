// The table of the run's own files (run_files.h): fixed in size, as all of
// the programs' memory is. A file that does not fit is not forgotten in
// silence: from then on the table cannot tell whether an existing file is
// one of the run's own, and every existing file is refused with
// refuse_run_files_full (a new name is still made).
#include "run_files.h"

#include "backend.h"

namespace {

// Far more inputs than a mailbox folder holds; 16 bytes an entry.
constexpr size_t run_files_max = 4096;

enum run_file_kind : unsigned char { running_program, run_input, made_by_run };

file_id ids[run_files_max];
run_file_kind kinds[run_files_max];
size_t count;
bool started, full;

bool same(const file_id& a, const file_id& b) {
  return a.volume == b.volume && a.index == b.index;
}

// The entry of id, or count when there is none.
size_t find(const file_id& id) {
  size_t k = 0;
  while (k < count && !same(ids[k], id))
    ++k;
  return k;
}

// A file already noted keeps what it was noted as first.
void note(const file_id& id, run_file_kind kind) {
  if (!started || find(id) < count) return;
  if (count == run_files_max) {
    full = true;
    return;
  }
  ids[count] = id;
  kinds[count++] = kind;
}

} // namespace

void start_run_files() {
  started = true;
  full = false;
  count = 0;
  file_id self;
  if (sys_program_id(&self)) note(self, running_program);
}

void note_run_inputs(const char* pattern) {
  find_t rec;
  unsigned err = _dos_findfirst(pattern, find_plain_files, &rec);
  // Matches that could not be listed for want of memory are inputs all the
  // same: the table cannot tell them.
  if (err == unsigned(refuse_no_memory)) full = true;
  for (; err == 0; err = _dos_findnext(&rec)) {
    file_id id;
    if (sys_file_id(rec.path, &id)) note(id, run_input);
  }
}

int run_file_refusal(const file_id& id) {
  if (!started) return 0;
  size_t k = find(id);
  if (k == count) return full ? refuse_run_files_full : 0;
  switch (kinds[k]) {
  case running_program:
    return refuse_running_program;
  case run_input:
    return refuse_run_input;
  default:
    return refuse_made_by_run;
  }
}

void note_run_made(const file_id& id) {
  note(id, made_by_run);
}
