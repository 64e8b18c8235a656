# The Windows backend: console programs for x86-64 Windows that need only
# kernel32 (see toolchain.cmake). They bring their own entry
# (start_windows.cpp) and the few memory helpers compiled code calls
# (mem.cpp) instead of a C runtime; libgcc gives the stack probe of large
# frames and the processor detection.
set(zef_backend_sources
  platform/windows/sys_windows.cpp
  platform/windows/replace_windows.cpp
  platform/windows/name_identity.cpp
  platform/windows/list_windows.cpp
  platform/find.cpp
  platform/run_files.cpp
  platform/output_place.cpp
  platform/windows/wide_path.cpp
  platform/windows/output_dir_windows.cpp
  platform/windows/start_windows.cpp
  platform/windows/mem.cpp
  platform/c_strings.cpp
  platform/name_list.cpp)
set(zef_backend_hosted OFF)
# What the backend's own code links against.
set(zef_backend_libraries kernel32 gcc)
set(zef_library_type STATIC)
set(zef_freestanding -fno-exceptions -fno-rtti)
# mingw's linker crashes on link-time optimised objects of these programs.
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION OFF)
# Unwind tables serve exceptions and debuggers only: the programs have neither.
add_compile_options(-fno-asynchronous-unwind-tables)
# The memory helpers must not be compiled into calls of themselves.
set_source_files_properties(platform/windows/mem.cpp platform/c_strings.cpp PROPERTIES
  COMPILE_OPTIONS "-ffreestanding;-fno-tree-loop-distribute-patterns")
# The entry calls main as the runtime would, which only a freestanding
# program may.
set_source_files_properties(platform/windows/start_windows.cpp PROPERTIES
  COMPILE_OPTIONS "-ffreestanding")
# No default libraries (user32, gdi32, ... and the C runtime): each program
# imports kernel32 alone.
set(CMAKE_CXX_STANDARD_LIBRARIES "")
add_link_options(-nostdlib -nostartfiles -Wl,-e,windows_start -Wl,--gc-sections -s)

# A program: name.exe in the build directory. The short name is DOS's.
function(zef_backend_program name short_name)
  add_executable(${name} ${ARGN})
endfunction()
