# IBM Z Linux, a big-endian processor (see linux-cross.cmake).
set(MORVALDE_TARGET s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
