# WebAssembly backend: files are byte arrays on the JavaScript side (host.h).
# The programs, with main renamed, go into one module with the sessions the
# streams feed (UNIX_UTL/web/module.cmake).
set(zef_backend_sources
  platform/web/sys_web.cpp
  platform/web/start_web.cpp
  platform/web/mem.cpp
  platform/c_strings.cpp)
set(zef_backend_hosted OFF)
set(zef_library_type OBJECT)
set(zef_freestanding -fno-exceptions -fno-rtti)
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION OFF)

# A program: its objects, with main renamed <name>_main for start_web.cpp.
# The module that holds both is linked once every program is defined.
function(zef_backend_program name short_name)
  add_library(${name} OBJECT ${ARGN})
  target_compile_definitions(${name} PRIVATE main=${name}_main)
endfunction()

# A run that ends in exit_program unwinds through the host, which then sets
# the stack pointer back for the next run on the same instance: it is
# exported, a mutable global.
add_compile_options(-mmutable-globals)
add_link_options(-Wl,--export=__stack_pointer)
