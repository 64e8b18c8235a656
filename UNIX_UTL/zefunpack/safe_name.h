// The check of a name taken from a header line, before anything is created:
// the name comes from whoever wrote the section.
#pragma once

// 0 when the decoder may create the file, else the refusal code of
// backend.h: a name that leads outside the current directory (absolute, a
// drive, a ".." component, and under DOS names any component of two or
// more dots only), holds control characters, names a device, or
// holds wildcards. Which rules apply is the platform's (dos_names and
// console_device_names in its platform_config.h).
int check_header_name(const char* name);
