# Every source list, written once. The programs, the fuzz targets and every
# backend's build take their files from here.

# The library: the section codec (encoder and decoder) on the shared format,
# the line kernels' scalar reference and the dispatcher that picks a kernel
# set at run time. The SIMD kernels of format/x86/ join them on x86-64
# (CMakeLists.txt takes every file of that folder).
set(zef_format_sources
  format/encoder.cpp
  format/name_check.cpp
  format/shown_name.cpp
  format/decoder.cpp
  format/result_text.cpp
  format/lines_scalar.cpp
  format/lines_dispatch.cpp)
# The codec as a small system builds it (DOS): text taken in pieces of 512
# characters, its buffer sharing the segment with everything else, and
# decoded a line at a time, without the many-line loop that pays off only
# with wide kernels. The host's tests build it so too.
set(zef_small_codec_definitions ZEF_DECODER_TEXT=512 ZEF_SMALL)

# The buffered streams, shared by every backend.
set(zef_stream_sources platform/stream.cpp platform/refusal_text.cpp)

# The encoder.
set(zefpack_sources UNIX_UTL/zefpack/zefpack.cpp)
# The decoder: its per-input work, which the fuzz targets call too, and its
# command line.
set(zefunpack_input_sources
  UNIX_UTL/zefunpack/unpack.cpp)
set(zefunpack_sources UNIX_UTL/zefunpack/zefunpack.cpp ${zefunpack_input_sources})
