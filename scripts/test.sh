#!/usr/bin/env bash
# Runs every test: the cores (the key table against its reference model
# too), the .mexa64 plug-ins through the stand-in host, their exports and
# bindings, the Octave builds in GNU Octave, the toolbox, the soaks; then the
# cores and the stand-in host's tests built for Linux on arm64 and run under
# qemu-aarch64; then the cores and plug-ins again under AddressSanitizer and
# UBSan, then the cores and the stand-in host tests under ThreadSanitizer
# (their threaded paths forced at small sizes, and large calls of the
# plug-ins), and last a bounded fuzz run of every core (QINDEX_FUZZ_SECONDS
# each, default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build -DQINDEX_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The same sources on a second processor: the core tests and the .mexa64
# plug-ins through the stand-in host, once, cross-built for arm64.
if command -v aarch64-linux-gnu-g++ >/dev/null && command -v qemu-aarch64 >/dev/null &&
    [ -f /usr/src/googletest/CMakeLists.txt ]; then
    cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux.cmake" \
          -DQINDEX_OCTAVE=OFF -DQINDEX_BENCH=OFF -DQINDEX_WERROR=ON
    cmake --build build-aarch64 -j"$jobs" --target core_tests host_tests
    ctest --test-dir build-aarch64 --output-on-failure -j"$jobs" --no-tests=error -R '^(core|host)$'
else
    echo "skipped: the arm64 tests need g++-aarch64-linux-gnu, qemu-user and googletest" \
         "(scripts/setup.sh installs them)"
fi

cmake -S . -B build-sanitize -DQINDEX_SANITIZE=ON -DQINDEX_OCTAVE=OFF -DQINDEX_BENCH=OFF \
      -DQINDEX_WERROR=ON
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# Lean: the cores and the plug-ins through the stand-in host, nothing else.
cmake -S . -B build-tsan -DQINDEX_TSAN=ON -DQINDEX_OCTAVE=OFF -DQINDEX_BENCH=OFF -DQINDEX_WERROR=ON
cmake --build build-tsan -j"$jobs" --target core_tests host_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"$jobs" \
      -R '^(core|host)$'

bash scripts/fuzz.sh "${QINDEX_FUZZ_SECONDS:-60}"
