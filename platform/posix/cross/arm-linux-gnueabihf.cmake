# Cross build for 32-bit ARM, hard-float (ARMv7) Linux (Debian:
# g++-arm-linux-gnueabihf), run under qemu-arm.
set(ZEF_CROSS_TRIPLE arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(ZEF_QEMU qemu-arm)
set(ZEF_DEB_ARCH armhf)
set(ZEF_KERNELS_CHOSEN neon) # the set its programs choose
# A processor of the same architecture without NEON (ARMv7-R with VFPv3-D16).
set(ZEF_QEMU_CPU_WITHOUT_SIMD cortex-r5f)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
