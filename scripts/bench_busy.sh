#!/usr/bin/env bash
# Runs the Octave benchmark of a busy machine: busy loops (plain shell
# processes) occupy all but two of the processors, as a user's other work
# would, while bench/bench_busy.m times every .oct with every thread against
# one thread at N = 1e5 and 1e6; the loops are always ended, however the run
# ends. The table is written to build/bench/octave-busy.md and into
# docs/BENCHMARKS.md, between its busy-machine markers. Takes the toolbox
# folder to time (build/toolbox by default, which it builds first); a
# second argument writes the table elsewhere and leaves the document as it
# is. Not part of the tests.
#   bash scripts/bench_busy.sh [TOOLBOXDIR [TABLEFILE]]
set -euo pipefail
cd "$(dirname "$0")/.."
toolbox=${1:-build/toolbox}
table=${2:-build/bench/octave-busy.md}
if [ $# -eq 0 ]; then
    cmake -S . -B build
    cmake --build build -j"$(nproc)"
fi
loops=$(($(nproc) - 2))
pids=()
stop_loops() {
    if [ ${#pids[@]} -ne 0 ]; then kill "${pids[@]}" 2>/dev/null || true; fi
    pids=()
}
trap stop_loops EXIT
trap 'stop_loops; exit 130' INT TERM
for ((k = 0; k < loops; ++k)); do
    sh -c 'while :; do :; done' &
    pids+=($!)
done
QINDEX_BUSY_LOOPS=$loops octave-cli --no-history -q bench/bench_busy.m "$toolbox" "$table"
stop_loops
if [ $# -lt 2 ]; then
    bash scripts/bench_table.sh "$table" docs/BENCHMARKS.md "busy benchmark"
fi
