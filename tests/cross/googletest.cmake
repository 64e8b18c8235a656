# GoogleTest for a build for another processor: Debian's library is for the
# machine's own processor only, so it is built here from the sources that
# libgtest-dev installs, for the processor of the build (without GoogleMock,
# which no test uses).
set(ZEF_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, built for cross builds")
if(NOT EXISTS ${ZEF_GTEST_SOURCE}/googletest/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${ZEF_GTEST_SOURCE} (Debian: libgtest-dev)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZEF_GTEST_SOURCE}/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its own code is not ours to warn about, and need not be fast.
foreach(target gtest gtest_main)
  set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION OFF)
  target_compile_options(${target} PRIVATE -w -O1)
endforeach()
