// Which names the encoder may put on a header line. The decoder reads the
// name as the rest of the line after the mode and one blank, and a blank or
// control character in it would be taken apart, dropped or (a line feed)
// start a forged line of its own: such a name is refused rather than written.
#pragma once

inline bool is_remote_name_ok(const char* name) {
  if (!*name) return false;
  for (; *name; ++name) {
    unsigned char c = static_cast<unsigned char>(*name);
    if (c <= ' ' || c == 0x7F) return false;
  }
  return true;
}
