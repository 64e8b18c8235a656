// The stream layer's side of output_place.h: the backend does the work.
#include "output_place.h"

#include "backend.h"

int make_files_in(const char* path) {
  return sys_set_output_dir(path);
}

void keep_existing_files() {
  sys_keep_existing_files(true);
}

int check_beside(const char* path) {
  return sys_check_beside(path);
}
