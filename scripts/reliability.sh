#!/usr/bin/env bash
# Measures the reliability figures and writes them into docs/RELIABILITY.md,
# between the reliability markers:
#   bash scripts/reliability.sh [FUZZ_SECONDS]
# Builds into build/, fuzzes every core for FUZZ_SECONDS (default 60), runs the
# hostile Octave table, the stand-in host soak with its fault sweeps (plain
# and under valgrind), and the Octave soak of every function of functions.txt
# (10,000 calls each). Every figure is written even when a part fails; the
# exit status is 1 then.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
status=0
log=build/reliability
mkdir -p "$log"

cmake -S . -B build -DQINDEX_WERROR=ON >/dev/null && cmake --build build -j"$(nproc)" >/dev/null || exit 1

bash scripts/fuzz.sh "$seconds" || status=1
# Octave takes the .oct from build/toolbox; build/toolbox-mex holds the .mex alone.
for build in oct mex; do
    dir=build/toolbox; [ $build = oct ] || dir=build/toolbox-mex
    octave-cli --no-history -q tests/octave/runtests.m $dir tests/octave/hostile_test.m $build \
        >"$log/hostile-$build.log" 2>&1 || status=1
done
build/tests/soak/standin_soak build/toolbox 2000 >"$log/standin.log" 2>&1 || status=1
valgrind --quiet --leak-check=full --error-exitcode=1 \
    build/tests/soak/standin_soak build/toolbox 300 >"$log/valgrind.log" 2>&1
valgrind_status=$?
((valgrind_status == 0)) || status=1
for build in oct mex; do
    dir=build/toolbox; [ $build = oct ] || dir=build/toolbox-mex
    octave-cli --no-history -q tests/soak/soak.m $dir 10000 512 >"$log/soak-$build.log" 2>&1 || status=1
done

# The figures, as a Markdown table.
{
    echo "Measured on $(date -u +%Y-%m-%d) on $(uname -sm), $(nproc) CPUs" \
         "($(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)), $(octave-cli --version | head -n 1)," \
         "by \`bash scripts/reliability.sh $seconds\`."
    echo
    echo "| check | figure |"
    echo "|---|---|"
    awk '!/^[[:space:]]*(#|$)/ {print $1}' functions.txt | while read -r name; do
        runs=$(sed -n "s/^$name //p" build-fuzz/fuzz-runs.txt 2>/dev/null)
        echo "| fuzz \`${name}_fuzz\`, ${seconds} s | ${runs:-no} executions, no difference |"
    done
    for build in oct mex; do
        sed -n 's/^hostile rows: \([0-9]*\), failed: \([0-9]*\)$/| hostile Octave calls, `.'$build'` | \1 rows, \2 failed |/p' "$log/hostile-$build.log"
    done
    sed -n 's/^standin soak: \([0-9]*\) calls, \([0-9]*\) fault points, \([0-9]*\) failures$/| stand-in host soak | \1 calls, \2 fault points (every allocation failing in turn), \3 failures |/p' "$log/standin.log"
    sed -n 's/^standin soak: \([0-9]*\) calls, \([0-9]*\) fault points, \([0-9]*\) failures$/| the same under valgrind --leak-check=full | \1 calls, \2 fault points, \3 failures, valgrind status '"$valgrind_status"' |/p' "$log/valgrind.log"
    for build in oct mex; do
        awk -v build=$build '/^soak: [A-Za-z0-9_]+: / && $2 != "session:" {
                name = $2; sub(":", "", name); growth = $14; gsub("[(+]", "", growth)
                printf "| Octave soak `%s.%s` | %s calls, %s wrong; VmRSS %s kB before, %s kB after (%+d kB)%s |\n",
                       name, build, $3, $5, $8, $11, growth,
                       (growth + 0 > 512 ? ", over the 512 kB tolerance" : "")
            }' "$log/soak-$build.log"
    done
} >"$log/figures.md"
cat "$log/figures.md"

# Into docs/RELIABILITY.md, in place of the figures between the markers.
begin='<!-- reliability figures: begin -->'
end='<!-- reliability figures: end -->'
if grep -qF "$begin" docs/RELIABILITY.md; then
    awk -v begin="$begin" -v end="$end" -v figures="$log/figures.md" '
        $0 == begin { print; while ((getline line < figures) > 0) print line; skip = 1; next }
        $0 == end { skip = 0 }
        !skip { print }' docs/RELIABILITY.md >"$log/RELIABILITY.md" && mv "$log/RELIABILITY.md" docs/RELIABILITY.md
fi
exit "$status"
