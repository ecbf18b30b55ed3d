#!/usr/bin/env bash
# Runs the benchmarks: the cores alone, then every plug-in, as .oct and as
# .mex, beside the Octave built-in a user would otherwise call, in one Octave
# session. The Octave table is written to build/bench/octave-results.md and
# into docs/BENCHMARKS.md, between the Octave benchmark markers.
# Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build
cmake --build build -j"$(nproc)"
build/bench/bench_core
build/bench/bench_host
octave-cli --no-history -q bench/bench_octave.m build/toolbox build/bench/octave-results.md

# Into docs/BENCHMARKS.md, in place of the table between the markers.
table=build/bench/octave-results.md
begin='<!-- octave benchmark: begin -->'
end='<!-- octave benchmark: end -->'
if grep -qF "$begin" docs/BENCHMARKS.md; then
    awk -v begin="$begin" -v end="$end" -v table="$table" '
        $0 == begin { print; while ((getline line < table) > 0) print line; skip = 1; next }
        $0 == end { skip = 0 }
        !skip { print }' docs/BENCHMARKS.md >build/bench/BENCHMARKS.md &&
        mv build/bench/BENCHMARKS.md docs/BENCHMARKS.md
    echo "Table written into docs/BENCHMARKS.md"
fi
