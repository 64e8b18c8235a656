# The tests of a build for another processor, run by ctest under its
# emulator (the toolchain's CMAKE_CROSSCOMPILING_EMULATOR): the unit tests,
# which hold every kernel set of the build against the scalar reference and
# show the set the dispatcher chose, and the round trip through both
# programs. A missing emulator stops the build here, so that no check can
# pass without running.
find_program(ZEF_QEMU_PATH ${ZEF_QEMU} NO_CMAKE_FIND_ROOT_PATH)
if(NOT ZEF_QEMU_PATH)
  message(FATAL_ERROR "${ZEF_QEMU} is missing: the tests of this build run under it "
                      "(Debian: qemu-user)")
endif()

# One emulator start for all unit tests.
add_test(NAME unit_tests COMMAND unit_tests)

# The programs this test starts run under the emulator too.
target_compile_definitions(zef_test_support PRIVATE ZEF_PROGRAM_EMULATOR="${ZEF_QEMU_PATH} -L ${CMAKE_FIND_ROOT_PATH}")
add_executable(round_trip_tests e2e/round_trip_test.cpp)
target_link_libraries(round_trip_tests PRIVATE zef_test_support zef_internal GTest::gtest_main)
target_compile_options(round_trip_tests PRIVATE ${test_warnings})
target_compile_definitions(round_trip_tests PRIVATE ZEFPACK="$<TARGET_FILE:zefpack>"
                                                    ZEFUNPACK="$<TARGET_FILE:zefunpack>"
                                                    ROUND_TRIP_FILES=16)
add_dependencies(round_trip_tests zefpack zefunpack)
add_test(NAME round_trip COMMAND round_trip_tests)

# The set the dispatcher takes on the emulated processor: NEON on ARM
# (ZEF_KERNELS_CHOSEN, from the toolchain file), the scalar set elsewhere.
# On 32-bit ARM the unit tests run once more on a processor without NEON
# (ZEF_QEMU_CPU_WITHOUT_SIMD): the program must find that out and take the
# scalar set, and no NEON instruction may stand outside the NEON kernels.
add_test(NAME kernels_chosen COMMAND unit_tests --gtest_filter=EncodeLines.ChosenKernelIsUsable)
set_tests_properties(kernels_chosen PROPERTIES
  PASS_REGULAR_EXPRESSION "kernels chosen for this processor: ${ZEF_KERNELS_CHOSEN}\n")
if(ZEF_QEMU_CPU_WITHOUT_SIMD)
  add_test(NAME unit_tests_without_simd COMMAND unit_tests)
  set_tests_properties(unit_tests_without_simd PROPERTIES
    ENVIRONMENT QEMU_CPU=${ZEF_QEMU_CPU_WITHOUT_SIMD}
    PASS_REGULAR_EXPRESSION "kernels chosen for this processor: scalar\n.*PASSED"
    FAIL_REGULAR_EXPRESSION "FAILED")
endif()

# build/.../emulated runs a program of this build here: the conformance rows
# of the machine's own build run the programs through it, and so can anyone.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/emulated CONTENT
     "#!/bin/sh\n# Runs a program of this build under ${ZEF_QEMU}.\nexec ${ZEF_QEMU_PATH} -L ${CMAKE_FIND_ROOT_PATH} \"$@\"\n")
file(CHMOD ${CMAKE_BINARY_DIR}/emulated PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
