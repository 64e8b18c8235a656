# Writes the bare bytes of a linked program (ELF) as a .COM file and checks
# its size: cmake -DELF=... -DCOM=... -DOBJCOPY=... -DMAX_BYTES=... -P make_com.cmake
get_filename_component(dir ${COM} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${OBJCOPY} -O binary ${ELF} ${COM} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objcopy failed for ${ELF}")
endif()
file(SIZE ${COM} bytes)
message(STATUS "${COM}: ${bytes} bytes")
if(bytes GREATER MAX_BYTES)
  file(REMOVE ${COM})
  message(FATAL_ERROR "${COM} exceeds ${MAX_BYTES} bytes")
endif()
