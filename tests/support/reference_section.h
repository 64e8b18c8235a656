// An encoder written straight from the bit layout, independent of the
// programs, for expected texts too long to spell out.
#pragma once

#include <string>

// The section zefpack writes for data under name: CR LF line ends, "`" for
// zero, zero filler bytes.
std::string reference_section(const std::string& name, const std::string& data);
