// The x86-64 SIMD kernels. Each file in this folder is compiled with the
// instruction set it names and is only called after the processor was found
// to support it (lines_dispatch.cpp).
#pragma once

#include "../lines.h"

encode_lines_fn encode_lines_ssse3;
encode_lines_fn encode_lines_avx2;
encode_lines_fn encode_lines_avx512;
decode_lines_fn decode_lines_ssse3;
decode_lines_fn decode_lines_avx2;
decode_lines_fn decode_lines_avx512;
drop_carriage_returns_fn drop_carriage_returns_avx512;
drop_carriage_returns_fn drop_carriage_returns_ssse3;
