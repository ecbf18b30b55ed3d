#!/usr/bin/env bash
# Runs the benchmarks: the cores alone, then every plug-in, as .oct and as
# .mex, beside the Octave built-in a user would otherwise call, in one Octave
# session. The Octave table is also written to build/bench/octave-results.md.
# Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build
cmake --build build -j"$(nproc)"
build/bench/bench_core
build/bench/bench_host
octave-cli --no-history -q bench/bench_octave.m build/toolbox build/bench/octave-results.md
