# Every source list, written once. The programs, the fuzz targets and every
# backend's build take their files from here.

# The shared format: mappings, header scan and the line kernels' scalar
# reference. Every build has these.
set(zef_format_sources
  format/header_scan.cpp
  format/lines_scalar.cpp)
# Without SIMD kernels (16-bit DOS, other processors) the scalar set is the
# only choice.
set(zef_format_scalar_sources format/lines_dispatch_scalar.cpp)
# With them (x86-64): the SIMD line kernels and the dispatcher that picks
# the widest set the processor has.
set(zef_format_x86_sources
  format/lines_dispatch.cpp
  format/x86/encode_ssse3.cpp
  format/x86/crs_ssse3.cpp
  format/x86/decode_ssse3.cpp
  format/x86/encode_avx2.cpp
  format/x86/encode_avx512.cpp
  format/x86/decode_avx2.cpp
  format/x86/decode_avx512.cpp)

# The buffered streams and their text rules, shared by every backend.
set(zef_stream_sources platform/stream.cpp)

# The encoder.
set(zefpack_sources UNIX_UTL/zefpack/zefpack.cpp)
# The decoder: its per-input work, which the fuzz targets call too, and its
# command line.
set(zefunpack_input_sources
  UNIX_UTL/zefunpack/unpack.cpp
  UNIX_UTL/zefunpack/safe_name.cpp
  UNIX_UTL/zefunpack/decode.cpp)
set(zefunpack_sources UNIX_UTL/zefunpack/zefunpack.cpp ${zefunpack_input_sources})
