#!/usr/bin/env bash
# Runs every test: the cores (over both key table engines), the .mexa64
# plug-ins through the stand-in host, their exports and bindings, the .mex
# plug-ins in GNU Octave, then the cores and plug-ins again under
# AddressSanitizer and UBSan, and once more, sanitized, with the plug-ins built
# on the uthash engine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build -DQINDEX_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-sanitize -DQINDEX_SANITIZE=ON -DQINDEX_OCTAVE=OFF -DQINDEX_BENCH=OFF \
      -DQINDEX_WERROR=ON
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

cmake -S . -B build-uthash -DQINDEX_ENGINE=uthash -DQINDEX_SANITIZE=ON -DQINDEX_OCTAVE=OFF \
      -DQINDEX_BENCH=OFF -DQINDEX_WERROR=ON
cmake --build build-uthash -j"$jobs"
ctest --test-dir build-uthash --output-on-failure -j"$jobs"
