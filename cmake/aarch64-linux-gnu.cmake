# 64-bit ARM Linux, run under qemu-aarch64 (preset aarch64).
set(CROSS_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
