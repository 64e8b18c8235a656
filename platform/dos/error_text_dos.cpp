// What the DOS programs say for an error code: DOS's own codes in DOS's
// words, and the conditions that the programs find themselves.
#include "backend.h"
#include "dos_files.h"

const char* sys_error_text(int err) {
  switch (err) {
  case 0x01:
    return "Invalid function";
  case 0x02:
    return "File not found";
  case 0x03:
    return "Path not found";
  case 0x04:
    return "Too many open files";
  case 0x05:
    return "Access denied";
  case 0x06:
    return "Invalid handle";
  case 0x08:
    return "Insufficient memory";
  case 0x0C:
    return "Invalid access code";
  case 0x0F:
    return "Invalid drive";
  case 0x12:
    return "No more files";
  case 0x13:
    return "Disk write-protected";
  case 0x15:
    return "Drive not ready";
  case 0x1D:
    return "Write fault";
  case 0x1E:
    return "Read fault";
  case 0x1F:
    return "General failure";
  case 0x20:
    return "Sharing violation";
  case 0x21:
    return "Lock violation";
  case 0x27:
    return "Insufficient disk space";
  case fail_on_critical:
    return "Critical error";
  case name_too_long:
    return "File name too long";
  case same_file_output:
    return "input and output are the same file";
  case is_directory:
    return "Is a directory";
  case temp_names_taken:
    return "Temporary names taken: delete ZEFUNPAC.$$? beside it";
  case directory_full:
    return "Directory is full";
  default:
    return "Unknown error";
  }
}

// DOS has no text of its own for a directory where a file was asked for
// (opening one is "access denied"): the program says what it is.
int error_is_directory() {
  return is_directory;
}
int error_name_too_long() {
  return name_too_long;
}
