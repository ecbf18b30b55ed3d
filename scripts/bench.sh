#!/usr/bin/env bash
# Runs the benchmarks: the cores alone, then every plug-in, as .oct and as
# .mex, with every thread and with one, beside the Octave built-in a user
# would otherwise call, in one Octave session; then the peak memory of one
# call of each, an Octave process a call. The Octave tables are written to
# build/bench/octave-results.md and octave-memory.md, and into
# docs/BENCHMARKS.md, between its markers; last, scripts/bench_busy.sh
# times the same calls with every thread against one on a busy machine.
# QINDEX_BENCH_SIZES names other sizes than 1e4 to 1e7. Not part of the
# tests.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build
cmake --build build -j"$(nproc)"
build/bench/bench_core
build/bench/bench_host
octave-cli --no-history -q bench/bench_octave.m build/toolbox build/bench/octave-results.md
octave-cli --no-history -q bench/bench_memory.m build/toolbox build/bench/octave-memory.md
{ cat build/bench/octave-results.md; echo; cat build/bench/octave-memory.md; } >build/bench/octave-tables.md
bash scripts/bench_table.sh build/bench/octave-tables.md docs/BENCHMARKS.md
bash scripts/bench_busy.sh build/toolbox build/bench/octave-busy.md
bash scripts/bench_table.sh build/bench/octave-busy.md docs/BENCHMARKS.md "busy benchmark"
