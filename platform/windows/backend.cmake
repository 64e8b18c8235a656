# The Windows backend: console programs for x86-64 Windows that need only
# kernel32. They bring their own entry (start_windows.cpp) and the few memory
# helpers compiled code calls (mem.cpp) instead of a C runtime; libgcc gives
# the stack probe of large frames and the processor detection.
add_library(zef_platform STATIC
  platform/stream.cpp
  platform/windows/sys_windows.cpp
  platform/windows/find_windows.cpp
  platform/windows/wide_path.cpp
  platform/windows/start_windows.cpp
  platform/windows/mem.cpp)
target_include_directories(zef_platform PUBLIC platform platform/windows)
target_link_libraries(zef_platform PUBLIC zef_format kernel32 gcc)
target_compile_options(zef_platform PRIVATE ${zef_warnings} ${zef_freestanding})
# Unwind tables serve exceptions and debuggers only: the programs have neither.
add_compile_options(-fno-asynchronous-unwind-tables)
target_compile_options(zef_format PRIVATE -fno-asynchronous-unwind-tables)
target_compile_options(zef_platform PRIVATE -fno-asynchronous-unwind-tables)
# The memory helpers must not be compiled into calls of themselves.
set_source_files_properties(platform/windows/mem.cpp PROPERTIES
  COMPILE_OPTIONS "-ffreestanding;-fno-tree-loop-distribute-patterns")
# The entry calls main as the runtime would, which only a freestanding
# program may.
set_source_files_properties(platform/windows/start_windows.cpp PROPERTIES
  COMPILE_OPTIONS "-ffreestanding")

# No default libraries (user32, gdi32, ... and the C runtime): each program
# imports kernel32 alone.
set(CMAKE_CXX_STANDARD_LIBRARIES "")
add_link_options(-nostdlib -nostartfiles -Wl,-e,windows_start -Wl,--gc-sections -s)
