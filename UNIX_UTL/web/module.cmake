# Both programs in one WebAssembly module, build/<dir>/zef.wasm, with the
# sessions that streams feed a piece at a time (sessions.cpp), which take
# zefpack's and zefunpack's steps for a section (pack_steps.h,
# unpack_steps.h). The page and the Node.js module (web/)
# run the programs' own main and the sessions on byte arrays.
add_executable(zef_web $<TARGET_OBJECTS:zefpack> $<TARGET_OBJECTS:zefunpack>
                       UNIX_UTL/web/sessions.cpp)
set_target_properties(zef_web PROPERTIES OUTPUT_NAME zef SUFFIX .wasm)
target_include_directories(zef_web PRIVATE UNIX_UTL UNIX_UTL/zefpack UNIX_UTL/zefunpack)
target_compile_options(zef_web PRIVATE ${zef_warnings} ${zef_freestanding})
target_link_libraries(zef_web PRIVATE zef zef_platform)
