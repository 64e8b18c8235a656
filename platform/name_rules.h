// How a system reads a file name, as a value: which characters separate
// components, which names lead away from the current directory, which it
// opens as devices, which it could not address, and how its wildcards
// match. Each backend names its own system's rules in platform_config.h
// (system_name_rules); the programs apply those. The checks of a header
// name are the library's (zef_check_name): header_names says which of its
// rule sets is this system's.
#pragma once

#include "zef.h"

struct name_rules {
  bool backslash_separates;  // "\" separates components, as "/" does everywhere
  bool drive_colons;         // a ":" anywhere names a drive: the name leads away
  bool device_names;         // CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, CLOCK$, in any
                             // case and with any extension, are devices
  bool dot_components_climb; // a component of three or more dots leads up too ("..."
                             // is two levels), not only ".."
  bool console_device_names; // CONIN$, CONOUT$, COM0, LPT0 and COM or LPT with a
                             // superscript 1, 2 or 3 are devices too
  bool wildcards_reserved;   // "*" and "?" can be in no file's name
  bool fold_case;            // names compare without regard to case
  bool dot_star_any;         // a pattern ending in ".*" matches a name without a dot
  bool dot_end_no_extension; // a pattern ending in "." matches only names without one
  int header_names;          // the rule set zef_check_name applies (ZEF_RULES_*)
};

inline constexpr name_rules posix_name_rules = {
    .backslash_separates = false,
    .drive_colons = false,
    .device_names = false,
    .dot_components_climb = false,
    .console_device_names = false,
    .wildcards_reserved = false,
    .fold_case = false,
    .dot_star_any = false,
    .dot_end_no_extension = false,
    .header_names = ZEF_RULES_POSIX,
};

inline constexpr name_rules dos_name_rules = {
    .backslash_separates = true,
    .drive_colons = true,
    .device_names = true,
    .dot_components_climb = true,
    .console_device_names = false,
    .wildcards_reserved = true,
    .fold_case = true,
    .dot_star_any = true,
    .dot_end_no_extension = true,
    .header_names = ZEF_RULES_DOS,
};

inline constexpr name_rules windows_name_rules = {
    .backslash_separates = true,
    .drive_colons = true,
    .device_names = true,
    .dot_components_climb = true,
    .console_device_names = true,
    .wildcards_reserved = true,
    .fold_case = true,
    .dot_star_any = true,
    .dot_end_no_extension = true,
    .header_names = ZEF_RULES_WINDOWS,
};
