#!/usr/bin/env bash
# Times Ctrl-C at 1e8 keys: an interactive octave-cli in the background
# (commands from a pipe) starts qindexNum(keys, keys) of the .oct, on one
# thread and on every thread, and, side by side in the same session,
# Octave's own ismember(keys, keys); one second into the call it gets SIGINT,
# and the time from the signal to the session's next line is taken: the
# median of ROUNDS (5) and the slowest. Every round checks that no output
# was assigned and that the next call of qindexNum answers right, so that a
# call that ran to its end cannot pass. The table is written to build/bench/interrupt.md and
# into docs/BENCHMARKS.md, between its interrupt markers. Takes the toolbox
# folder (build/toolbox by default, which it builds first); a second
# argument writes the table elsewhere and leaves the document as it is.
# Needs some 6 GB of memory (ismember's sort). Not part of the tests.
#   bash scripts/bench_interrupt.sh [TOOLBOXDIR [TABLEFILE]]
set -euo pipefail
cd "$(dirname "$0")/.."
toolbox=$(realpath "${1:-build/toolbox}")
table=${2:-build/bench/interrupt.md}
rounds=${ROUNDS:-5}
keys=100000000
if [ $# -eq 0 ]; then
    cmake -S . -B build
    cmake --build build -j4
fi
mkdir -p "$(dirname "$table")"

work=$(mktemp -d)
pid=
finish() {
    exec 3>&- 2>/dev/null || true
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap finish EXIT
mkfifo "$work/in"
OMP_DYNAMIC=false octave-cli --no-history --no-gui -q --interactive <"$work/in" >"$work/out" 2>&1 &
pid=$!
exec 3>"$work/in"

await() {
    local tries=0
    until grep -q -- "$1" "$work/out"; do
        kill -0 "$pid" 2>/dev/null || { echo "the session ended"; cat "$work/out"; exit 1; }
        tries=$((tries + 1))
        [ "$tries" -gt 600000 ] && { echo "no line '$1'"; cat "$work/out"; exit 1; }
        sleep 0.0005
    done
}
nowNs() { date +%s%N; }

# Distinct keys in no order: 40503 is invertible modulo the prime 1e9 + 7.
printf '%s\n' "addpath('$toolbox'); keys = mod(int64(1:$keys)' * int64(40503), int64(1e9 + 7)); disp('inputs made')" >&3
await 'inputs made'

n=0
# Runs `call` with OMP_NUM_THREADS at `threads` ("" for unset), signals it
# after a second, and sets `took` to the microseconds from the signal to the
# session's next line. Not run in a subshell: it counts the rounds in n.
latency() {
    local threads=$1 call=$2
    n=$((n + 1))
    if [ -n "$threads" ]; then
        printf '%s\n' "setenv('OMP_NUM_THREADS', '$threads');" >&3
    else
        printf '%s\n' "unsetenv('OMP_NUM_THREADS');" >&3
    fi
    printf '%s\n' "clear x; disp('calling $n'); x = $call;" >&3
    await "calling $n"
    sleep 1
    local from
    from=$(nowNs)
    kill -INT "$pid"
    printf '%s\n' "printf('back $n %d %d\n', exist('x', 'var'), isequaln(qindexNum(int64([5 6 7]), int64([7 5 9])), [3; 1; NaN]));" >&3
    await "back $n "
    local to
    to=$(nowNs)
    local checks
    checks=$(grep -o "back $n [0-9] [0-9]" "$work/out" | tail -1 | cut -d' ' -f3,4)
    if [ "$checks" != "0 1" ]; then
        echo "round $n of '$call': output assigned or next answer wrong ($checks)" >&2
        exit 1
    fi
    took=$(((to - from) / 1000))
}

# Sets `summary` to the median of the rounds of latency "$@" and, in
# brackets, the slowest, in milliseconds.
median() {
    local values=()
    for ((r = 0; r < rounds; ++r)); do
        latency "$@"
        values+=("$took")
    done
    summary=$(printf '%s\n' "${values[@]}" | sort -n | awk '{ v[NR] = $1 } END { printf "%.1f (%.1f)", v[int((NR + 1) / 2)] / 1000, v[NR] / 1000 }')
}

median 1 "qindexNum(keys, keys)"
one=$summary
median "" "qindexNum(keys, keys)"
every=$summary
median "" "ismember(keys, keys)"
builtin=$summary
printf 'exit\n' >&3
exec 3>&-
wait "$pid" || true
pid=

# The ratio of two medians.
ratio() { awk -v a="${1%% *}" -v b="${2%% *}" 'BEGIN { printf "%.2f", a / b }'; }
{
    echo "| call, 1e8 int64 keys and queries | threads | SIGINT to the next line, ms: median (slowest) | / ismember |"
    echo "|---|---|---:|---:|"
    echo "| \`qindexNum\` (.oct) | 1 | $one | $(ratio "$one" "$builtin") |"
    echo "| \`qindexNum\` (.oct) | every ($(nproc)) | $every | $(ratio "$every" "$builtin") |"
    echo "| \`ismember\` (Octave) | its own (1) | $builtin | 1.00 |"
    echo
    echo "Medians of $rounds rounds (ROUNDS), the signal one second into the call; every round checked: no output assigned, the next call right."
} >"$table"
cat "$table"
if [ $# -lt 2 ]; then
    bash scripts/bench_table.sh "$table" docs/BENCHMARKS.md "interrupt benchmark"
fi
