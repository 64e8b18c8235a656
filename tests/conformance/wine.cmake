# The Windows target: the programs from a cross build with mingw-w64 (the one
# `make windows` does, here in a directory of this build's own), run under
# wine in a prefix of this build's own.
set(win_build ${CMAKE_BINARY_DIR}/windows)
zef_cross_build(windows_programs windows ${win_build} -DCMAKE_BUILD_TYPE=Release -DZEF_TESTS=OFF)
set(wine_definitions WINDOWS_BUILD="${win_build}" WINE_PREFIX="${CMAKE_BINARY_DIR}/wineprefix")
list(APPEND conformance_sources wine.cpp wine_session.cpp)
list(APPEND conformance_targets windows)
set(conformance_definitions ${conformance_definitions} ${wine_definitions})
set(conformance_dependencies ${conformance_dependencies} windows_programs)
add_test(NAME windows_package COMMAND sh ${PROJECT_SOURCE_DIR}/tests/windows/package_windows.sh
                                      ${PROJECT_SOURCE_DIR} ${win_build} ${PROJECT_VERSION})

# Faults that no row can stage (a file-size limit, a full disk, a killed
# run, two runs at once), on the same prefix: the two tests take turns.
add_executable(wine_replace_tests wine_replace_test.cpp wine_session.cpp)
target_link_libraries(wine_replace_tests PRIVATE zef_test_support GTest::gtest_main)
target_compile_options(wine_replace_tests PRIVATE ${test_warnings})
target_compile_definitions(wine_replace_tests PRIVATE ${wine_definitions})
add_dependencies(wine_replace_tests windows_programs)
add_test(NAME wine_replace COMMAND wine_replace_tests)
set_tests_properties(wine_replace PROPERTIES RESOURCE_LOCK wine_prefix)
