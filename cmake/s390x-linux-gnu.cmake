# Big-endian s390x Linux, run under qemu-s390x (preset s390x).
set(CROSS_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
