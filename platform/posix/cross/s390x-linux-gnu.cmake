# Cross build for IBM Z, big-endian Linux (Debian: g++-s390x-linux-gnu), run
# under qemu-s390x.
set(ZEF_CROSS_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ZEF_QEMU qemu-s390x)
set(ZEF_DEB_ARCH s390x)
set(ZEF_KERNELS_CHOSEN scalar) # the set its programs choose
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
