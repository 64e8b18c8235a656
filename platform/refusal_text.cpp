// The texts of the refusals that are no system error (error_codes.h): what
// the programs' reports say, and what the Python package's errors say.
#include "error_codes.h"

const char* refusal_text(int code) {
  if (code <= refuse_name)
    if (const char* text = zef_name_reason(refuse_name - code)) return text;
  switch (code) {
  case refuse_not_regular:
    return "Not a regular file";
  case refuse_messages_file:
    return "Messages go to this file";
  case refuse_no_memory:
    return "Not enough memory";
  case refuse_temp_replaced:
    return "Temporary file replaced by another program";
  default:
    return "Name refused";
  }
}
