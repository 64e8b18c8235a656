# Cross build of the POSIX programs for Linux on another processor, with
# Debian's cross compilers (g++-<triple>) and the libraries of their sysroot
# in /usr/<triple>. The file of each processor sets ZEF_CROSS_TRIPLE,
# CMAKE_SYSTEM_PROCESSOR, ZEF_QEMU (the qemu-user program that runs its code
# here) and ZEF_DEB_ARCH (its Debian architecture), then includes this one.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ZEF_CROSS_TRIPLE}-gcc) # GoogleTest enables C too
set(CMAKE_CXX_COMPILER ${ZEF_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${ZEF_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# ctest runs the tests through the emulator, which finds the program's
# dynamic loader and libraries in the sysroot.
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZEF_QEMU} -L /usr/${ZEF_CROSS_TRIPLE})
