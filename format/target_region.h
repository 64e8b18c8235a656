// Compiling part of a file for one instruction set, the same way under g++
// and clang: every function defined between ZEF_TARGET_BEGIN(set) and
// ZEF_TARGET_END is built as if with -m<set>; the rest of the program stays
// plain x86-64, so that it runs on any x86-64 processor and calls the code
// of the region only after the processor was found to have the set.
//
// A kernel file includes every shared header (the intrinsics, the headers of
// format/) before its region opens: a function that other files share must
// not be built for the set in one file and for plain x86-64 in another.
// Inside the region go only the file's own code and headers whose code sits
// in an unnamed namespace (decode_lines.h, decode_steps.h, encode_steps.h,
// encode_lanes.h).
#pragma once

#define ZEF_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define ZEF_TARGET_BEGIN(set)                                                                      \
  ZEF_PRAGMA(clang attribute push(__attribute__((target(set))), apply_to = function))
#define ZEF_TARGET_END ZEF_PRAGMA(clang attribute pop)
#else
#define ZEF_TARGET_BEGIN(set) ZEF_PRAGMA(GCC push_options) ZEF_PRAGMA(GCC target(set))
#define ZEF_TARGET_END ZEF_PRAGMA(GCC pop_options)
#endif
