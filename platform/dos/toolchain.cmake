# Real-mode MS-DOS as a cross target: the machine's own g++ emits 16-bit code
# (-m16, 32-bit operands, so a 386 or later), linked into flat .COM files by
# platform/dos/backend.cmake.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(ZEF_BACKEND dos CACHE STRING "" FORCE)

if(NOT DEFINED ZEF_DOS_CXX)
  set(ZEF_DOS_CXX g++)
endif()
set(CMAKE_CXX_COMPILER ${ZEF_DOS_CXX})
set(CMAKE_ASM_COMPILER ${ZEF_DOS_CXX})
# Nothing links before the programs' own link: the checks compile only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The host's C++ library headers assume the host's C library: only the
# compiler's own C headers, and the few stand-ins in platform/dos/include.
execute_process(COMMAND ${ZEF_DOS_CXX} -print-file-name=include
                OUTPUT_VARIABLE zef_dos_gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(zef_dos_shims ${CMAKE_CURRENT_LIST_DIR}/include ABSOLUTE)
# -mregparm=3 passes the first three arguments in registers: about 5% less
# code and fewer stack moves per call. Every function the programs call is
# compiled here with it (memcpy and the rest of platform/c_strings.cpp
# included); the start-up code calls only dos_start, which takes none.
set(CMAKE_CXX_FLAGS_INIT
  "-m16 -march=i386 -Os -ffreestanding -fno-pic -fno-asynchronous-unwind-tables \
-fno-stack-protector -fno-tree-loop-distribute-patterns -ffunction-sections -fdata-sections \
-mpreferred-stack-boundary=2 -mregparm=3 --param=min-pagesize=0 \
-nostdinc -isystem ${zef_dos_gcc_include} -isystem ${zef_dos_shims}")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-nostdlib -static -no-pie -Wl,--nmagic -Wl,--gc-sections -Wl,--build-id=none \
-Wl,--no-warn-rwx-segments")
