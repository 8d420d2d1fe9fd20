# Cross build for another Linux processor with Debian's cross compilers, the
# tests run under qemu-user.  Included by the toolchain file of each
# processor, which names the compilers' prefix in MORVALDE_TARGET:
#
#   cmake -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#   cmake -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake
string(REGEX REPLACE "-.*" "" processor "${MORVALDE_TARGET}")
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${processor})
set(CMAKE_C_COMPILER ${MORVALDE_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${MORVALDE_TARGET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${MORVALDE_TARGET})
# The build machine's programs, but only the target's libraries and headers:
# GoogleTest is then built for the target from its sources.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${processor} -L /usr/${MORVALDE_TARGET})
