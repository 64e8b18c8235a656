# Removes what an install left behind, from its manifest (scripts/install.sh
# writes it with the files where that install put them, DESTDIR included):
#   cmake -DMANIFEST=build/install_manifest.txt [-DDESTDIR=stage] -P cmake/uninstall.cmake
# Given DESTDIR, every file of the manifest must lie below it, or nothing is
# removed: the manifest is of another install.
# Every listed file goes; of the directories, only the project's own
# (share/doc/zefpack, share/doc/libzef-dev, lib/cmake/zef) are removed, and
# only once empty: bin or share/man/man1 may hold other programs' files, or
# have existed before.
if(NOT DEFINED MANIFEST)
  message(FATAL_ERROR "MANIFEST not set: cmake -DMANIFEST=<install_manifest.txt> -P uninstall.cmake")
endif()
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "${MANIFEST} does not exist: nothing was installed from this build tree")
endif()

file(STRINGS "${MANIFEST}" files)
if(DESTDIR)
  get_filename_component(stage "${DESTDIR}" ABSOLUTE)
  foreach(f IN LISTS files)
    string(FIND "${f}" "${stage}/" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "${MANIFEST} lists ${f}, which is not below DESTDIR ${stage}: "
                          "the last make install was not into DESTDIR. Nothing removed.")
    endif()
  endforeach()
endif()
set(own_dirs)
foreach(f IN LISTS files)
  if(EXISTS "${f}" OR IS_SYMLINK "${f}")
    message(STATUS "Removing ${f}")
    file(REMOVE "${f}")
    if(EXISTS "${f}")
      message(FATAL_ERROR "Cannot remove ${f}")
    endif()
  else()
    message(STATUS "Already gone: ${f}")
  endif()
  get_filename_component(dir "${f}" DIRECTORY)
  get_filename_component(dir_name "${dir}" NAME)
  if(dir_name MATCHES "^(zefpack|libzef-dev|zef)$")
    list(APPEND own_dirs "${dir}")
  endif()
endforeach()

list(REMOVE_DUPLICATES own_dirs)
foreach(dir IN LISTS own_dirs)
  file(GLOB left "${dir}/*")
  if(IS_DIRECTORY "${dir}" AND NOT left)
    message(STATUS "Removing ${dir}")
    file(REMOVE_RECURSE "${dir}")
  endif()
endforeach()
