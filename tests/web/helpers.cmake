# Beside the WebAssembly module, a module of the kernel check that the host's
# Node.js tests run (tests/web/kernels.test.mjs).
add_executable(kernel_check tests/web/kernel_check.cpp)
set_target_properties(kernel_check PROPERTIES SUFFIX .wasm)
target_include_directories(kernel_check PRIVATE platform/web)
# An object library brings its objects only where it is linked directly.
target_link_libraries(kernel_check PRIVATE zef zef_internal)
target_sources(kernel_check PRIVATE platform/web/mem.cpp platform/c_strings.cpp)
target_compile_options(kernel_check PRIVATE ${zef_warnings} ${zef_freestanding})
