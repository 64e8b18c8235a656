# Leaves only the names of zef.h global in a static libzef.a: its objects are
# linked into one (a partial link) and every other global symbol of that
# object is made local. The codec's own C++ functions then cannot clash with
# a caller's function of the same name, as the shared library's export list
# already ensures for libzef.so.
#   cmake -DARCHIVE=libzef.a -DCXX=<compiler> -DOBJCOPY=<objcopy> -DAR=<ar>
#         -P localize_archive.cmake
foreach(var IN ITEMS ARCHIVE CXX OBJCOPY AR)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not set")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed ERROR_VARIABLE err OUTPUT_VARIABLE out)
  if(failed)
    message(FATAL_ERROR "${ARGN}\n${out}${err}")
  endif()
endfunction()

set(object ${ARCHIVE}.o)
file(REMOVE ${object})
run(${CXX} -r -nostdlib -o ${object} -Wl,--whole-archive ${ARCHIVE} -Wl,--no-whole-archive)
run(${OBJCOPY} --wildcard --keep-global-symbol=zef_* ${object})
file(REMOVE ${ARCHIVE})
run(${AR} rcs ${ARCHIVE} ${object})
file(REMOVE ${object})
