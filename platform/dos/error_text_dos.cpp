// What the DOS programs say for an error code: DOS's own codes in DOS's
// words, and the conditions that the programs find themselves.
#include "backend.h"
#include "dos_files.h"

namespace {

// Each text follows its code, one byte; a code of 0 ends the list. A list
// takes fewer bytes than a switch, which costs a comparison and a jump for
// every case.
constexpr char texts[] = "\x01"
                         "Invalid function\0"
                         "\x02"
                         "File not found\0"
                         "\x03"
                         "Path not found\0"
                         "\x04"
                         "Too many open files\0"
                         "\x05"
                         "Access denied\0"
                         "\x06"
                         "Invalid handle\0"
                         "\x08"
                         "Insufficient memory\0"
                         "\x0C"
                         "Invalid access code\0"
                         "\x0F"
                         "Invalid drive\0"
                         "\x12"
                         "No more files\0"
                         "\x13"
                         "Disk write-protected\0"
                         "\x15"
                         "Drive not ready\0"
                         "\x1D"
                         "Write fault\0"
                         "\x1E"
                         "Read fault\0"
                         "\x1F"
                         "General failure\0"
                         "\x20"
                         "Sharing violation\0"
                         "\x21"
                         "Lock violation\0"
                         "\x27"
                         "Insufficient disk space\0"
                         "\x53"
                         "Critical error\0"
                         "\xF0"
                         "File name too long\0"
                         "\xF1"
                         "input and output are the same file\0"
                         "\xF2"
                         "Is a directory\0"
                         "\xF3"
                         "Temporary names taken: delete ZEFUNPAC.$$? beside it\0"
                         "\xF4"
                         "Directory is full\0"
                         "\xF5"
                         "Name of the disk's volume label\0";

// Where code's text starts in the list; 0 when it has none.
constexpr size_t text_at(int code) {
  for (size_t at = 0; texts[at]; ++at) {
    if (static_cast<unsigned char>(texts[at]) == code) return at + 1;
    while (texts[at])
      ++at;
  }
  return 0;
}

static_assert(text_at(int(fail_on_critical)) && text_at(name_too_long) &&
                  text_at(same_file_output) && text_at(is_directory) && text_at(temp_names_taken) &&
                  text_at(directory_full) && text_at(volume_label),
              "every code of the program's own has its text");

} // namespace

const char* sys_error_text(int err) {
  size_t at = text_at(err);
  return at ? texts + at : "Unknown error";
}

// DOS has no text of its own for a directory where a file was asked for
// (opening one is "access denied"): the program says what it is.
int error_is_directory() {
  return is_directory;
}
int error_name_too_long() {
  return name_too_long;
}
