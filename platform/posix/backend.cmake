# POSIX backend: native programs, and the host for the tests, benchmarks,
# fuzz targets and packages of every backend.
set(zef_backend_sources
  platform/posix/sys_posix.cpp
  platform/posix/replace_posix.cpp
  platform/posix/list_posix.cpp
  platform/posix/output_dir_posix.cpp
  platform/find.cpp
  platform/run_files.cpp
  platform/output_place.cpp
  platform/name_list.cpp)
set(zef_backend_hosted ON)
# 64-bit file sizes and offsets also on 32-bit processors, where files past
# 2 GiB could not even be opened otherwise.
add_compile_definitions(_FILE_OFFSET_BITS=64)
set(zef_library_type STATIC)
# The programs read strangers' text: the code they ship (the library, the
# platform layer and the programs) is built as Debian hardens its programs,
# a canary on every stack frame with arrays and the C library's checked
# calls where a buffer's size is known (fortifying needs optimisation; the
# sanitizer build checks more than it does), and the programs are linked
# with their relocations read-only once all are resolved at start.
set(zef_hardening -fstack-protector-strong)
if(NOT ZEF_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  list(APPEND zef_hardening -D_FORTIFY_SOURCE=3)
endif()
# Freestanding code (programs, format/, the stream layer) may still use the
# host's C++ headers for types such as size_t. The programs are single
# threaded: a function-local static needs no lock, whose guard functions
# would make them depend on the C++ runtime library (the test
# programs_need_c_library_only holds them to the C library).
set(zef_freestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics)

# A program: one executable, installed to bin/. The short name is DOS's.
function(zef_backend_program name short_name)
  add_executable(${name} ${ARGN})
  target_link_options(${name} PRIVATE LINKER:-z,relro LINKER:-z,now)
  install(TARGETS ${name} RUNTIME DESTINATION bin)
endfunction()
