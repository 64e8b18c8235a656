// The text of each decoder result, for callers that report one: the words the
// programs use where they say the same thing, so that a binding's message and
// a program's agree.
#include "zef.h"

const char* zef_result_text(int result) {
  switch (result) {
  case ZEF_NEED_INPUT:
    return "More input needed";
  case ZEF_OUTPUT_FULL:
    return "Output room used up";
  case ZEF_HEADER:
    return "Header line found";
  case ZEF_COMPLETE:
    return "Section complete";
  case ZEF_NO_END:
    return "No end line";
  case ZEF_SHORT:
    return "Short file";
  case ZEF_NO_BEGIN:
    return "No begin line";
  case ZEF_NAME_TOO_LONG:
    return "File name too long";
  case ZEF_NAME_WITH_ZERO:
    return zef_name_reason(ZEF_NAME_CONTROL); // as the programs report it
  case ZEF_STATE_MISMATCH:
    return "Decoder state laid out for another build of the library";
  default:
    return "Unknown result";
  }
}
