#!/usr/bin/env bash
# Runs every test: the cores, the .mexa64 plug-ins through the stand-in host,
# their exports and bindings, the .mex plug-ins in GNU Octave, and then the
# cores and plug-ins again under AddressSanitizer and UBSan, and then a
# bounded fuzz run of every core (QINDEX_FUZZ_SECONDS each, default 60).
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

bash scripts/fuzz.sh "${QINDEX_FUZZ_SECONDS:-60}"
