# ARM64 Linux (see linux-cross.cmake).
set(MORVALDE_TARGET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
