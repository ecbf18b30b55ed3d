#!/usr/bin/env bash
# Runs the benchmarks: the cores alone, then every plug-in, as .oct and as
# .mex, with every thread and with one, beside the Octave built-in a user
# would otherwise call, in one Octave session. The Octave table is written
# to build/bench/octave-results.md and into docs/BENCHMARKS.md, between its
# markers. QINDEX_BENCH_SIZES names other sizes than 1e4 to 1e7. Not part of
# the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build
cmake --build build -j"$(nproc)"
build/bench/bench_core
build/bench/bench_host
octave-cli --no-history -q bench/bench_octave.m build/toolbox build/bench/octave-results.md
bash scripts/bench_table.sh build/bench/octave-results.md docs/BENCHMARKS.md
