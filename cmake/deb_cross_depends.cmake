# Read by cpack for the package of a build for another processor: the C
# library it depends on, from the newest symbol version its programs use
# (dpkg-shlibdeps knows the libraries of the machine's own architecture
# only). CPACK_ZEF_OBJDUMP and CPACK_ZEF_PROGRAMS come from packaging.cmake.
set(zef_glibc 0)
foreach(program IN LISTS CPACK_ZEF_PROGRAMS)
  execute_process(COMMAND ${CPACK_ZEF_OBJDUMP} -T ${program} OUTPUT_VARIABLE symbols
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CPACK_ZEF_OBJDUMP} cannot read ${program}")
  endif()
  string(REGEX MATCHALL "GLIBC_[0-9.]+" versions "${symbols}")
  foreach(version IN LISTS versions)
    string(REPLACE "GLIBC_" "" version ${version})
    if(version VERSION_GREATER zef_glibc)
      set(zef_glibc ${version})
    endif()
  endforeach()
endforeach()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${zef_glibc})")
