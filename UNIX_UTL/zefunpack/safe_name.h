// The check of a name taken from a header line, before anything is created:
// the name comes from whoever wrote the section.
#pragma once

#include "name_rules.h"

// 0 when the decoder may create the file, else the refusal code of
// backend.h: a name that leads outside the current directory (absolute, a
// drive, a ".." component, and where the rules say so any component of
// two or more dots only), holds control characters, names a device, or
// holds wildcards, as a system with these rules reads the name.
int check_header_name(const char* name, const name_rules& rules);
// The same with the rules of the system the program is built for
// (system_name_rules in its platform_config.h): the decoder's own check.
int check_header_name(const char* name);
