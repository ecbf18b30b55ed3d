# Cross build for Linux on arm64 (aarch64) with Debian's cross compiler
# (g++-aarch64-linux-gnu), whose tests run under qemu-aarch64 (qemu-user):
#
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux.cmake \
#         -DQINDEX_OCTAVE=OFF -DQINDEX_BENCH=OFF
#
# scripts/test.sh builds only core_tests and host_tests (with them the
# stand-in libmx.so and libmex.so and every .mexa64, all for aarch64) and runs
# them once, with no sanitizer: about a minute of build and a few seconds of
# tests on 8 cores. Where the cross compiler, qemu or googletest's sources
# are missing it says so and goes on; scripts/setup.sh installs them.
#
# It proves the sources on a second processor, the one of Apple silicon: the
# cores and the whole path through a plug-in (its arguments, its host errors,
# the text gateways' reading of UTF-16 characters, the key table, its outputs
# and console lines) run as arm64 code of another compiler back end, where
# char is unsigned, and without SSE2 the plain paths of the text gateways run
# (NEON is not used). googletest is built from Debian's sources (package
# googletest) by the same compiler.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QINDEX_CROSS_ROOT /usr/aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries only from the cross root; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH ${QINDEX_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Headers from both: uthash, which the tests' reference model includes, is
# one header, the same for every processor.
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)

# Every test program runs in the emulator, which finds the cross C library
# and the dynamic loader under the cross root.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${QINDEX_CROSS_ROOT})
