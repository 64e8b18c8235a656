# WebAssembly backend: both programs in one module, build/<dir>/zef.wasm,
# whose files are byte arrays on the JavaScript side (host.h). The page and
# the Node.js module (web/) run the programs' own main on them.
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

# The module also holds the sessions that streams feed a piece at a time
# (sessions.cpp), which take zefunpack's steps for a section.
function(zef_web_module)
  add_executable(zef_web $<TARGET_OBJECTS:zefpack> $<TARGET_OBJECTS:zefunpack>
                         platform/web/sessions.cpp)
  set_target_properties(zef_web PROPERTIES OUTPUT_NAME zef SUFFIX .wasm)
  target_include_directories(zef_web PRIVATE UNIX_UTL/zefunpack)
  target_compile_options(zef_web PRIVATE ${zef_warnings} ${zef_freestanding})
  target_link_libraries(zef_web PRIVATE zef zef_platform)
endfunction()
cmake_language(DEFER CALL zef_web_module)
