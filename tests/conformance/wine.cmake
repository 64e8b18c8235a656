# The Windows target: the programs from a cross build with mingw-w64 (the one
# `make windows` does, here in a directory of this build's own), run under
# wine in a prefix of this build's own.
set(win_build ${CMAKE_BINARY_DIR}/windows)
zef_cross_build(windows_programs windows ${win_build} -DCMAKE_BUILD_TYPE=Release -DZEF_TESTS=OFF)
list(APPEND conformance_sources wine.cpp)
list(APPEND conformance_targets windows)
set(conformance_definitions ${conformance_definitions} WINDOWS_BUILD="${win_build}"
                                                       WINE_PREFIX="${CMAKE_BINARY_DIR}/wineprefix")
set(conformance_dependencies ${conformance_dependencies} windows_programs)
add_test(NAME windows_package COMMAND sh ${PROJECT_SOURCE_DIR}/tests/windows/package_windows.sh
                                      ${PROJECT_SOURCE_DIR} ${win_build} ${PROJECT_VERSION})
