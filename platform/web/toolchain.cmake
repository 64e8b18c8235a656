# WebAssembly build for the web page and Node.js (web/): clang's wasm32
# target and wasm-ld (Debian: clang-14, lld), freestanding, no C library.
# ZEF_WASM_SIMD=ON builds with WebAssembly SIMD and its line kernels
# (format/wasm/); the page carries both builds and loads the one the engine
# can run.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(ZEF_BACKEND web CACHE STRING "" FORCE)
option(ZEF_WASM_SIMD "Build with WebAssembly SIMD" OFF)

if(NOT DEFINED ZEF_WASM_CXX)
  set(ZEF_WASM_CXX clang++-14)
endif()
set(CMAKE_CXX_COMPILER ${ZEF_WASM_CXX})
set(CMAKE_CXX_COMPILER_TARGET wasm32)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The C++ library's headers are the host's: the freestanding shims of the
# DOS build give the few names the shared code uses.
get_filename_component(zef_web_shims ${CMAKE_CURRENT_LIST_DIR}/../dos/include ABSOLUTE)
set(zef_web_flags "-ffreestanding -mbulk-memory -isystem ${zef_web_shims}")
if(ZEF_WASM_SIMD)
  string(APPEND zef_web_flags " -msimd128")
endif()
set(CMAKE_CXX_FLAGS_INIT "${zef_web_flags}")
# A module without a start function; its exports are marked in the sources.
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-nostdlib -Wl,--no-entry -Wl,-z,stack-size=262144 -Wl,--gc-sections -Wl,--strip-all")
