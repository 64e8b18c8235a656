# MS-DOS backend: flat .COM programs (see toolchain.cmake). Only the scalar
# line kernels go in; the tests run the programs under DOSBox from the host.
enable_language(ASM)
set(zef_backend_sources
  platform/dos/crt0.S
  platform/dos/start_dos.cpp
  platform/dos/sys_dos.cpp
  platform/dos/error_text_dos.cpp
  platform/dos/same_file_dos.cpp
  platform/dos/replace_dos.cpp
  platform/dos/list_dos.cpp
  platform/dos/name_list_dos.cpp
  platform/find.cpp
  platform/dos/mem.cpp
  platform/c_strings.cpp)
set(zef_backend_hosted OFF)
# Object libraries: every object reaches the link, where --gc-sections drops
# what the program does not use (a static archive would leave out the
# start-up code, which nothing calls).
set(zef_library_type OBJECT)
# Size first, for a program that must fit in 12 KiB: without a frame pointer
# EBP is one more register for the code around int 21h, which passes six;
# link-time optimisation inlines the many functions that only one caller
# calls and drops what no path reaches; a switch compiles to compares, where
# a jump table would take four bytes an entry. (Set here rather than in the
# toolchain file, so that a build directory made before takes them too.)
add_compile_options(-fomit-frame-pointer -flto -fno-jump-tables)
add_link_options(-flto)
set(zef_freestanding -fno-exceptions -fno-rtti)
set(zef_dos_link_script ${PROJECT_SOURCE_DIR}/platform/dos/com.ld)
# A .COM program may take at most 12 KiB on disk: the segment must keep room
# for buffers and the stack.
set(zef_dos_max_bytes 12288)

# A program: an ELF link through com.ld, then its bare bytes as
# <short_name>.COM in the build directory (or below it, for a short name
# with a directory part).
function(zef_backend_program name short_name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES SUFFIX .elf LINK_DEPENDS ${zef_dos_link_script})
  target_link_options(${name} PRIVATE -Wl,-T,${zef_dos_link_script})
  set(com ${CMAKE_BINARY_DIR}/${short_name}.COM)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DELF=$<TARGET_FILE:${name}> -DCOM=${com}
            -DOBJCOPY=${CMAKE_OBJCOPY} -DMAX_BYTES=${zef_dos_max_bytes}
            -P ${PROJECT_SOURCE_DIR}/platform/dos/make_com.cmake
    VERBATIM)
endfunction()

# The codec of a small system (cmake/sources.cmake).
set(zef_codec_definitions ${zef_small_codec_definitions})
