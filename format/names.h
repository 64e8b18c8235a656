// What a name on a header line may hold: the encoder's rule (zef_name_ok)
// and the control bytes that the library's name check refuses too.
#pragma once

// A control byte (0x01-0x1F, 0x7F; the zero ends the name): it could start a
// line of its own or drive the terminal that shows the name.
inline bool is_control_char(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

// Which names the encoder may put on a header line. The decoder reads the
// name as the rest of the line after the mode and one blank, and a blank or
// control character in it would be taken apart, dropped or (a line feed)
// start a forged line of its own: such a name is refused rather than written.
inline bool is_remote_name_ok(const char* name) {
  if (!*name) return false;
  for (; *name; ++name)
    if (*name == ' ' || is_control_char(*name)) return false;
  return true;
}
