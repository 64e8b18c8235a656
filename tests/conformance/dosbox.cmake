# The DOS target: the DOS programs and RUN.COM (tests/dos/helpers.cmake) from
# a cross build of the same tree, run under DOSBox.
set(dos_build ${CMAKE_BINARY_DIR}/dos)
zef_cross_build(dos_programs dos ${dos_build} -DZEF_TESTS=ON)
list(APPEND conformance_sources dosbox.cpp)
list(APPEND conformance_targets dos)
set(conformance_definitions ${conformance_definitions} DOS_BUILD="${dos_build}")
set(conformance_dependencies ${conformance_dependencies} dos_programs)
