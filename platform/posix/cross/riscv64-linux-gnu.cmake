# Cross build for 64-bit RISC-V Linux (Debian: g++-riscv64-linux-gnu), run
# under qemu-riscv64.
set(ZEF_CROSS_TRIPLE riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(ZEF_QEMU qemu-riscv64)
set(ZEF_DEB_ARCH riscv64)
set(ZEF_KERNELS_CHOSEN scalar) # the set its programs choose
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
