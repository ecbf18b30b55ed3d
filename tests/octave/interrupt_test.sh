#!/bin/bash
# Ctrl-C during a large call of a .oct build: an interactive octave-cli in the
# background reads its commands from a pipe; each case starts a large call,
# gets SIGINT while the call runs, and must then be back at its prompt with
# no output assigned, and answer a small call of the same function correctly
# in the same session. Every case runs on one thread and on every thread.
# A build that runs a call to its end assigns its output, and fails here.
#
# usage: interrupt_test.sh OCTAVE_CLI TOOLBOX_DIR
set -u
octave=$1
toolbox=$2

work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkfifo "$work/in"
# Threads as many as there are processors, whatever the machine's load.
OMP_DYNAMIC=false "$octave" --no-history --no-gui -q --interactive <"$work/in" >"$work/out" 2>&1 &
pid=$!
exec 3>"$work/in"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Waits until the session has printed a line holding $1; false after 120 s
# or when the session has ended. With a second argument, a command line, it
# sends that line again every 5 s: a signal that reaches the session at its
# prompt (a call that ended before it) drops the line being read.
await() {
    local tries=0
    until grep -q -- "$1" "$work/out"; do
        kill -0 "$pid" 2>/dev/null || return 1
        tries=$((tries + 1))
        [ "$tries" -gt 24000 ] && return 1
        [ $# -gt 1 ] && [ $((tries % 1000)) = 0 ] && printf '%s\n' "$2" >&3
        sleep 0.005
    done
}

# The inputs, made once: words for the numeric functions, 5 million
# distinct rows, a million distinct texts for the text lookups (their
# queries are the keys many times over, and qunique's texts). Each call
# would run for a second or more on a machine of many processors with every
# thread; it gets the signal 50 ms in.
printf '%s\n' "addpath('$toolbox'); words = int64(1:40000000)'; groupWords = words(1:20000000);" \
    "pairs = [groupWords(1:5000000), groupWords(5000000:-1:1)];" \
    "texts = num2cell(char(97 + mod(floor((0:999999)' ./ 26 .^ (0:7)), 26)), 2); queries = repmat(texts, 40, 1);" \
    "disp('inputs made')" >&3
await 'inputs made' || { fail "the session did not make its inputs"; cat "$work/out"; exit 1; }

# name | the large call | a small call of the function, and its answer
cases=(
    "qismember|qismember(words, words)|isequal(qismember(int64([5 6 7]), int64([7 5 9])), logical([1 0 1]))"
    "qindexNum|qindexNum(words, words)|isequaln(qindexNum(int64([5 6 7]), int64([7 5 9])), [3; 1; NaN])"
    "qgroupNum|qgroupNum(groupWords)|isequal(qgroupNum(int64([4 2 4]), 2), uint64([4; 2]))"
    "qindexTextRef|qindexTextRef(texts, queries, 'quiet')|isequaln(qindexTextRef({'a', 'b'}, {'b', 'c'}, 'quiet'), [2; NaN])"
    "qindexText|qindexText(texts, queries, 'quiet')|isequaln(qindexText({'a', 'b'}, {'b', 'c'}, 'quiet'), [2; NaN])"
    "qunique|qunique(words)|isequal(qunique(int64([3; 1; 3])), int64([1; 3]))"
    "qunique texts|qunique(queries)|isequal(qunique({'b', 'a', 'b'}), {'a', 'b'})"
    "qunique rows|qunique(pairs, 'rows')|isequal(qunique([2 1; 1 1; 2 1], 'rows'), [1 1; 2 1])"
)

n=0
for threads in 1 all; do
    if [ "$threads" = 1 ]; then
        printf '%s\n' "setenv('OMP_NUM_THREADS', '1');" >&3
    else
        printf '%s\n' "unsetenv('OMP_NUM_THREADS');" >&3
    fi
    for entry in "${cases[@]}"; do
        IFS='|' read -r name call check <<<"$entry"
        n=$((n + 1))
        label="$name on $threads thread(s)"
        # The marker and the call on one line: the signal comes once the
        # call has started, never while the session reads a line.
        printf '%s\n' "clear x; disp('calling $n'); x = $call;" >&3
        await "calling $n" || { fail "$label: the call did not start"; break 2; }
        sleep 0.05
        kill -INT "$pid"
        after="printf('after $n %d\n', exist('x', 'var'));"
        printf '%s\n' "$after" >&3
        await "after $n " "$after" || { fail "$label: the session did not come back"; break 2; }
        assigned=$(grep -o "after $n [0-9]*" "$work/out" | tail -1 | cut -d' ' -f3)
        [ "$assigned" = 0 ] || fail "$label: the interrupted call assigned its output (or ended before the signal)"
        printf '%s\n' "printf('next $n %d\n', $check);" >&3
        await "next $n " || { fail "$label: the next call did not return"; break 2; }
        right=$(grep -o "next $n [0-9]*" "$work/out" | tail -1 | cut -d' ' -f3)
        [ "$right" = 1 ] || fail "$label: the next call's answer is wrong"
    done
done

printf 'exit\n' >&3
exec 3>&-
wait "$pid"
pid=
if grep -q "error:" "$work/out"; then
    fail "the session reported an error"
fi
if [ "$failures" -ne 0 ]; then
    echo "--- the session's output"
    cat "$work/out"
    exit 1
fi
echo "interrupt_test: $n interrupted calls, each followed by a correct call"
