# Cross build for 64-bit ARM (AArch64) Linux (Debian: g++-aarch64-linux-gnu),
# run under qemu-aarch64.
set(ZEF_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZEF_QEMU qemu-aarch64)
set(ZEF_DEB_ARCH arm64)
set(ZEF_KERNELS_CHOSEN neon) # the set its programs choose
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
