# Cross build for another Linux processor with Debian's cross compilers, the
# tests run under qemu-user:
#
#   cmake -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-cross.cmake \
#         -DMORVALDE_TARGET=aarch64-linux-gnu
#
# MORVALDE_TARGET is the compilers' prefix: aarch64-linux-gnu (ARM64) or
# s390x-linux-gnu (IBM Z, a big-endian processor).
if(NOT MORVALDE_TARGET)
  message(FATAL_ERROR "give -DMORVALDE_TARGET=aarch64-linux-gnu or s390x-linux-gnu")
endif()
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
