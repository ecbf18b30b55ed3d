#!/usr/bin/env bash
# Fuzzes the core of every function of functions.txt, each for SECONDS
# (default 60), two at a time:
#   bash scripts/fuzz.sh [SECONDS]
# Builds the fuzz targets with clang++ into build-fuzz/, one NAME_fuzz per
# function NAME, starts each from its seed corpus fuzz/corpus/NAME (what it
# finds goes to build-fuzz/corpus/, never into the repository), and stops at
# the first input on which a core differs from its model or a sanitizer
# fires; that input is saved as build-fuzz/artifacts/NAME-*. The executions
# of every target are written to build-fuzz/fuzz-runs.txt, one line
# "NAME EXECUTIONS" each. Without clang's fuzzer runtime (libclang-rt-14-dev)
# it says so and skips.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
mapfile -t names < <(awk '!/^[[:space:]]*(#|$)/ {print $1}' functions.txt)
if ((${#names[@]} == 0)); then
    echo "fuzz: functions.txt names no function" >&2
    exit 1
fi
for name in "${names[@]}"; do
    if [ ! -d "fuzz/corpus/$name" ]; then
        echo "fuzz: $name has no seed corpus fuzz/corpus/$name" >&2
        exit 1
    fi
done

probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' >"$probe/probe.cpp"
if ! command -v clang++ >/dev/null ||
   ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
    echo "fuzz: skipped: clang++ with its fuzzer runtime is needed (packages clang, libclang-rt-14-dev)"
    exit 0
fi

cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j2

mkdir -p build-fuzz/artifacts
: >build-fuzz/fuzz-runs.txt
# One function's target: its log in build-fuzz/NAME_fuzz.log, its executions
# appended to fuzz-runs.txt.
run() {
    local name=$1 target=${1}_fuzz
    mkdir -p "build-fuzz/corpus/$name"
    if ! "build-fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
            -rss_limit_mb=2048 -timeout=30 -artifact_prefix="build-fuzz/artifacts/$name-" \
            "build-fuzz/corpus/$name" "fuzz/corpus/$name" >"build-fuzz/$target.log" 2>&1; then
        echo "fuzz: $target FAILED; the input is in build-fuzz/artifacts/, the log:"
        tail -n 40 "build-fuzz/$target.log"
        return 1
    fi
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/$target.log")
    echo "$name $runs" >>build-fuzz/fuzz-runs.txt
    echo "fuzz: $target: $runs executions in ${seconds} s, no difference from the model"
}

failed=0
for ((i = 0; i < ${#names[@]}; i += 2)); do
    pids=()
    for name in "${names[@]:i:2}"; do
        run "$name" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
done
exit "$failed"
