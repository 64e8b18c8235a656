// How a system reads a file name, as a value: whether it has devices,
// whether names fold case, and how its wildcards match. Each backend names
// its own system's rules in platform_config.h (system_name_rules); the
// programs apply those. The checks of a header name are the library's
// (zef_check_name): header_names says which of its rule sets is this
// system's.
#pragma once

#include "zef.h"

struct name_rules {
  bool device_names;         // CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, CLOCK$, in any
                             // case and with any extension, are devices
  bool fold_case;            // names compare without regard to case
  bool dot_star_any;         // a pattern ending in ".*" matches a name without a dot
  bool dot_end_no_extension; // a pattern ending in "." matches only names without one
  int header_names;          // the rule set zef_check_name applies (ZEF_RULES_*)
};

inline constexpr name_rules posix_name_rules = {
    .device_names = false,
    .fold_case = false,
    .dot_star_any = false,
    .dot_end_no_extension = false,
    .header_names = ZEF_RULES_POSIX,
};

inline constexpr name_rules dos_name_rules = {
    .device_names = true,
    .fold_case = true,
    .dot_star_any = true,
    .dot_end_no_extension = true,
    .header_names = ZEF_RULES_DOS,
};

inline constexpr name_rules windows_name_rules = {
    .device_names = true,
    .fold_case = true,
    .dot_star_any = true,
    .dot_end_no_extension = true,
    .header_names = ZEF_RULES_WINDOWS,
};
